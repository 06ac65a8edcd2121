/*
 * Converts page-space rectangles into fractions of the displayed page. PageDevice::of takes the
 * page's size and derives the virtual device; displayed lets the engine map two opposite corners
 * onto it, rotation included, and divides by the device size.
 */
#include "pdf/page_device.h"

#include <algorithm>
#include <cstdlib>

#include "pdf/render.h"

namespace qm::pdf {

PageDevice PageDevice::of(const PdfiumApi& api, FPDF_PAGE page) {
  PageDevice device;
  device.page = page;
  device.width = api.FPDF_GetPageWidthF(page);
  device.height = api.FPDF_GetPageHeightF(page);
  device.device_width = round_to_int(device.width * kUnitsPerPoint);
  device.device_height = round_to_int(device.height * kUnitsPerPoint);
  return device;
}

std::optional<Rect> PageDevice::displayed(const PdfiumApi& api, double left, double top,
                                          double right, double bottom) const {
  double low_x = std::min(left, right);
  double high_x = std::max(left, right);
  double high_y = std::max(top, bottom);
  double low_y = std::min(top, bottom);

  int ax = 0, ay = 0, bx = 0, by = 0;
  if (!api.FPDF_PageToDevice(page, 0, 0, device_width, device_height, 0, low_x, high_y, &ax, &ay) ||
      !api.FPDF_PageToDevice(page, 0, 0, device_width, device_height, 0, high_x, low_y, &bx, &by)) {
    return std::nullopt;
  }

  float full_width = width * kUnitsPerPoint;
  float full_height = height * kUnitsPerPoint;
  // Rotation can swap the corners, hence the absolute differences. On an unrotated page 600 points
  // wide, edges at 60 and 90 map to 1200 and 1800, giving 600 / 12000 = 0.05.
  float w = static_cast<float>(std::abs(ax - bx)) / full_width;
  float h = static_cast<float>(std::abs(ay - by)) / full_height;
  if (!(w > 0 && h > 0)) return std::nullopt;
  return Rect{static_cast<float>(std::min(ax, bx)) / full_width,
              static_cast<float>(std::min(ay, by)) / full_height, w, h};
}

}  // namespace qm::pdf
