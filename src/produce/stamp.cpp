/*
 * Prints the Bates label and the optional legend on a page as single lines of text. Each stamp is
 * built at the origin, measured, anchored in display coordinates, mapped into the page's own
 * space, turned to offset the page's rotation, and only then inserted. The anchor comes from the
 * shared layout code, so what is printed agrees with what was measured there. The order of these
 * steps matters, because the width is read before the text is turned and the backing's bounds
 * after it has been placed.
 */
#include "produce/stamp.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "pdf/marked_content.h"
#include "pdf/pdfium_error.h"
#include "pdf/render.h"
#include "produce/stamp_layout.h"
#include "util/unicode.h"

namespace qm::produce {
namespace {

using pdf::PdfiumApi;
using pdf::PdfiumErrorKind;

// The device conversion takes whole numbers, so this finer grid keeps truncation below a twentieth
// of a point.
constexpr float kDeviceUnitsPerPoint = 20.0f;
constexpr Colour kBlack{0, 0, 0, 255};

// Toward zero into int range: beyond it saturates, NaN is 0.
int truncate_to_int(float value) {
  if (std::isnan(value)) return 0;
  // The limit is 2^31, which a float holds exactly, while the largest int is not representable as
  // one. The lower test is strict because -2^31 itself fits an int.
  if (value >= 2147483648.0f) return std::numeric_limits<int>::max();
  if (value < -2147483648.0f) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

// The width of the text object as placed, or an estimate when the engine
// cannot tell.
float text_width(pdf::FPDF_PAGEOBJECT object, std::string_view text, float size) {
  pdf::FS_QUADPOINTSF quad{};
  if (!pdf::pdfium().call(&PdfiumApi::FPDFPageObj_GetRotatedBounds, object, &quad)) {
    // Counts bytes, not characters, so text outside ASCII is estimated wider. Eight ASCII
    // characters at size 10 give 44 points.
    return 0.55f * size * static_cast<float>(text.size());
  }
  auto [least, most] = std::minmax({quad.x1, quad.x2, quad.x3, quad.x4});
  return most - least;
}

// A white box under the placed text, kBackingPadding beyond it on every
// side, drawn before it.
Result<void> add_backing(pdf::FPDF_PAGE page, pdf::FPDF_PAGEOBJECT text) {
  const pdf::Pdfium& engine = pdf::pdfium();
  float left = 0, bottom = 0, right = 0, top = 0;
  // These bounds are in page space, so the text must already be turned and moved to its final
  // place. Bounds of 100 to 150 across and 20 to 30 up give a box at (98, 18), 54 wide and 14
  // high.
  if (!engine.call(&PdfiumApi::FPDFPageObj_GetBounds, text, &left, &bottom, &right, &top)) {
    return fail(pdf::describe(PdfiumErrorKind::CallFailed));
  }
  pdf::PageObjectHandle box(engine.call(
      &PdfiumApi::FPDFPageObj_CreateNewRect, left - kBackingPadding, bottom - kBackingPadding,
      right - left + 2 * kBackingPadding, top - bottom + 2 * kBackingPadding));
  if (!box ||
      !engine.call(&PdfiumApi::FPDFPageObj_SetFillColor, box.get(), 255u, 255u, 255u, 255u) ||
      !engine.call(&PdfiumApi::FPDFPath_SetDrawMode, box.get(), pdf::kFillModeNonZero, 0)) {
    return fail(pdf::describe(PdfiumErrorKind::CallFailed));
  }
  if (auto marked = pdf::mark_as_artifact(box.get()); !marked) return marked;
  engine.call(&PdfiumApi::FPDFPage_InsertObject, page, box.release());
  return {};
}

}  // namespace

// Keeps the edge letter and swaps the side: "bl" gives "br" and "tr" gives "tl". Any code not
// ending in 'l' sends the legend left, so a centred "bc" gives "bl".
std::string legend_position(std::string_view position) {
  std::string code(position.substr(0, 1));
  code += !position.empty() && position.back() == 'l' ? 'r' : 'l';
  return code;
}

Result<void> stamp_text(const OutputDocument& output, pdf::FPDF_PAGE page, std::string_view text,
                        pdf::FPDF_FONT font, float size, float margin, std::string_view position,
                        Colour colour, StampBacking backing) {
  const pdf::Pdfium& engine = pdf::pdfium();
  pdf::PageObjectHandle object(
      engine.call(&PdfiumApi::FPDFPageObj_CreateTextObj, output.handle(), font, size));
  if (!object ||
      !engine.call(&PdfiumApi::FPDFText_SetText, object.get(), utf16_units(text).data())) {
    return fail(pdf::describe(PdfiumErrorKind::TextPlacement));
  }
  if (!engine.call(&PdfiumApi::FPDFPageObj_SetFillColor, object.get(), colour.red, colour.green,
                   colour.blue, colour.alpha)) {
    return fail(pdf::describe(PdfiumErrorKind::CallFailed));
  }

  // Measured before any transform: after a quarter turn, the horizontal spread would be the text's
  // height.
  float width = text_width(object.get(), text, size);
  float page_width = engine.call(&PdfiumApi::FPDF_GetPageWidthF, page);
  float page_height = engine.call(&PdfiumApi::FPDF_GetPageHeightF, page);

  // The anchor on the page as displayed, from its top-left corner, y down to the baseline.
  auto [x, y] = stamp_anchor(width, size, margin, position, page_width, page_height);

  // Through the same 20-units-per-point device as the word boxes, which
  // accounts for the page's own rotation.
  int device_width = pdf::round_to_int(page_width * kDeviceUnitsPerPoint);
  // A 612 x 792 page becomes a 12240 x 15840 device, and an anchor at x = 500 lands on unit 10000.
  int device_height = pdf::round_to_int(page_height * kDeviceUnitsPerPoint);
  double page_x = 0;
  double page_y = 0;
  if (!engine.call(&PdfiumApi::FPDF_DeviceToPage, page, 0, 0, device_width, device_height, 0,
                   truncate_to_int(x * kDeviceUnitsPerPoint),
                   truncate_to_int(y * kDeviceUnitsPerPoint), &page_x, &page_y)) {
    return fail(pdf::describe(PdfiumErrorKind::CoordinateConversion));
  }

  int rotation = engine.call(&PdfiumApi::FPDFPage_GetRotation, page);
  // Rotation counts quarter turns, so only 0 to 3 have a meaning here.
  if (rotation < 0 || rotation > 3) return fail(pdf::describe(PdfiumErrorKind::UnknownRotation));
  if (rotation != 0) {
    // Turn the text with the page so it reads upright as displayed.
    float angle = static_cast<float>(rotation) * std::numbers::pi_v<float> / 2;
    // The matrix turns counterclockwise, while a page's rotation turns it clockwise for display,
    // so the two cancel. At rotation 1 the text runs up the page's own y axis and is shown level.
    float cos = std::cos(angle);
    float sin = std::sin(angle);
    engine.call(&PdfiumApi::FPDFPageObj_Transform, object.get(), static_cast<double>(cos),
                static_cast<double>(sin), static_cast<double>(-sin), static_cast<double>(cos), 0.0,
                0.0);
  }
  // Moving comes after turning: the text still starts at the origin while it turns, so its anchor
  // stays put. The other way round, the turn would swing it across the page.
  engine.call(&PdfiumApi::FPDFPageObj_Transform, object.get(), 1.0, 0.0, 0.0, 1.0, page_x, page_y);
  // Inserted ahead of the text, since later objects are painted over earlier ones.
  if (backing == StampBacking::White) {
    if (auto backed = add_backing(page, object.get()); !backed) return backed;
  }
  // Page furniture, not the document's content.
  if (auto marked = pdf::mark_as_artifact(object.get()); !marked) return marked;
  engine.call(&PdfiumApi::FPDFPage_InsertObject, page, object.release());
  return {};
}

// The legend shares the label's size and margin but is set in bold. stamp_boxes makes the same
// choices of font, trimming and position, so a change here must be made there too.
Result<void> stamp_page(const OutputDocument& output, pdf::FPDF_PAGE page, const Bates& bates,
                        std::string_view label, StampBacking backing) {
  if (auto stamped = stamp_text(output, page, label, output.regular(), bates.size, bates.margin,
                                bates.position, kBlack, backing);
      !stamped) {
    return stamped;
  }
  std::string_view legend = trim_white_space(bates.legend);
  if (legend.empty()) return {};
  return stamp_text(output, page, legend, output.bold(), bates.size, bates.margin,
                    legend_position(bates.position), kBlack, backing);
}

}  // namespace qm::produce
