/*
 * Compresses an RGB image held in memory into JPEG bytes with TurboJPEG, copying the result into a
 * vector and turning library failures into error results.
 */
#include "pdf/jpeg.h"

#include <turbojpeg.h>

#include <memory>

namespace qm::pdf {
namespace {

struct TurboJpegCloser {
  void operator()(void* handle) const { tjDestroy(handle); }
};
struct TurboJpegBufferFree {
  void operator()(unsigned char* buffer) const { tjFree(buffer); }
};

}  // namespace

Result<std::vector<std::uint8_t>> encode_jpeg(const RgbImage& image, int quality) {
  std::unique_ptr<void, TurboJpegCloser> encoder(tjInitCompress());
  if (!encoder) return fail(std::string("JPEG encoder: ") + tjGetErrorStr2(nullptr));
  // JPEG stores width and height in 16 bits each.
  if (image.width > 65535 || image.height > 65535) {
    return fail("JPEG encoder: the image is larger than 65535 pixels on a side");
  }

  // Null with size zero makes TurboJPEG allocate the output itself.
  unsigned char* raw = nullptr;
  unsigned long size = 0;
  int format = image.bytes_per_pixel == 4 ? TJPF_RGBX : TJPF_RGB;
  int status = tjCompress2(encoder.get(), image.pixels.get(), image.width, image.stride,
                           image.height, format, &raw, &size, TJSAMP_420, quality, 0);
  // Takes ownership before the status check, so a buffer left by a failed call is freed too.
  std::unique_ptr<unsigned char, TurboJpegBufferFree> buffer(raw);
  if (status != 0) return fail(std::string("JPEG encoder: ") + tjGetErrorStr2(encoder.get()));
  return std::vector<std::uint8_t>(buffer.get(), buffer.get() + size);
}

}  // namespace qm::pdf
