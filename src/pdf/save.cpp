#include "pdf/save.h"

#include "pdf/pdfium.h"
#include "pdf/pdfium_error.h"

#include <new>

namespace qm::pdf {
namespace {

// The engine's write record first, so the callback can find the buffer.
struct BufferWriter {
  FPDF_FILEWRITE record{1, &BufferWriter::write};
  std::string bytes;

  // Called from inside the engine, so nothing may be thrown from here.
  static int write(FPDF_FILEWRITE* self, const void* data, unsigned long size) noexcept {
    auto* writer = reinterpret_cast<BufferWriter*>(self);
    try {
      writer->bytes.append(static_cast<const char*>(data), size);
    } catch (const std::bad_alloc&) {
      return 0;
    }
    return 1;
  }
};

}  // namespace

Result<std::string> save_document(FPDF_DOCUMENT document, std::optional<int> version) {
  BufferWriter writer;
  constexpr FPDF_DWORD kCompleteFile = 0;
  FPDF_BOOL saved =
      version ? pdfium().call(&PdfiumApi::FPDF_SaveWithVersion, document, &writer.record,
                              kCompleteFile, *version)
              : pdfium().call(&PdfiumApi::FPDF_SaveAsCopy, document, &writer.record, kCompleteFile);
  if (!saved) return fail(describe(PdfiumErrorKind::SaveFailed));
  return std::move(writer.bytes);
}

}  // namespace qm::pdf
