#include "pdf/invisible_text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>
#include <optional>
#include <string>

#include "pdf/pdfium_error.h"
#include "pdf/render.h"
#include "util/unicode.h"

namespace qm::pdf {
namespace {

constexpr float kDeviceUnitsPerPoint = 20.0f;
// Where the baseline sits in a word's box, from its bottom, as a share of
// the box's height: the depth of descenders in common typefaces.
constexpr float kBaselineShare = 0.2f;

// The Unicode font, by its place in the Debian package fonts-dejavu-core.
constexpr std::array kUnicodeFontPaths = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
};
// Larger than any font worth embedding: a larger file is not the font.
constexpr std::streamoff kMaxFontBytes = std::streamoff{16} << 20;

// The characters of the Windows code page the standard font is written
// in beyond ASCII and Latin-1: the typographic marks and a few letters.
constexpr std::array<char32_t, 27> kWinAnsiExtras = {
    0x20AC, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030,
    0x0160, 0x2039, 0x0152, 0x017D, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x017E, 0x0178,
};

bool standard_font_covers(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    char32_t c = next_code_point(text, at);
    bool covered =
        (c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF) ||
        std::find(kWinAnsiExtras.begin(), kWinAnsiExtras.end(), c) != kWinAnsiExtras.end();
    if (!covered) return false;
  }
  return true;
}

// The font file's bytes, read once per process; empty when none is found.
const std::string& unicode_font_bytes() {
  static const std::string bytes = [] {
    for (const char* path : kUnicodeFontPaths) {
      std::ifstream in(path, std::ios::binary | std::ios::ate);
      if (!in) continue;
      std::streamoff size = in.tellg();
      if (size <= 0 || size > kMaxFontBytes) continue;
      in.seekg(0);
      std::string content(static_cast<std::size_t>(size), '\0');
      if (in.read(content.data(), size)) return content;
    }
    return std::string();
  }();
  return bytes;
}

// A word's text without NUL characters, which would end the engine's text early.
std::string without_nul(std::string_view text) {
  std::string out(text);
  std::erase(out, '\0');
  return out;
}

float object_width(FPDF_PAGEOBJECT object) {
  FS_QUADPOINTSF quad{};
  if (!pdfium().call(&PdfiumApi::FPDFPageObj_GetRotatedBounds, object, &quad)) return 0;
  auto [least, most] = std::minmax({quad.x1, quad.x2, quad.x3, quad.x4});
  return most - least;
}

// The page as displayed: its size in points, its rotation in quarter
// turns, and the device its points map through.
struct DisplayedPage {
  FPDF_PAGE page;
  float width;
  float height;
  int rotation;
  int device_width;
  int device_height;
};

Result<DisplayedPage> displayed(FPDF_PAGE page) {
  const Pdfium& pdf = pdfium();
  DisplayedPage out{page,
                    pdf.call(&PdfiumApi::FPDF_GetPageWidthF, page),
                    pdf.call(&PdfiumApi::FPDF_GetPageHeightF, page),
                    pdf.call(&PdfiumApi::FPDFPage_GetRotation, page),
                    0,
                    0};
  if (out.rotation < 0 || out.rotation > 3) {
    return fail(describe(PdfiumErrorKind::UnknownRotation));
  }
  out.device_width = round_to_int(out.width * kDeviceUnitsPerPoint);
  out.device_height = round_to_int(out.height * kDeviceUnitsPerPoint);
  return out;
}

// Places the object's origin at (x, y), points from the displayed page's
// top-left corner, turned to read upright as the page is displayed.
Result<void> place(FPDF_PAGEOBJECT object, const DisplayedPage& page, float x, float y) {
  const Pdfium& pdf = pdfium();
  double page_x = 0;
  double page_y = 0;
  if (!pdf.call(&PdfiumApi::FPDF_DeviceToPage, page.page, 0, 0, page.device_width,
                page.device_height, 0, round_to_int(x * kDeviceUnitsPerPoint),
                round_to_int(y * kDeviceUnitsPerPoint), &page_x, &page_y)) {
    return fail(describe(PdfiumErrorKind::CoordinateConversion));
  }
  if (page.rotation != 0) {
    double angle = page.rotation * std::numbers::pi / 2;
    double cos = std::cos(angle);
    double sin = std::sin(angle);
    pdf.call(&PdfiumApi::FPDFPageObj_Transform, object, cos, sin, -sin, cos, 0.0, 0.0);
  }
  pdf.call(&PdfiumApi::FPDFPageObj_Transform, object, 1.0, 0.0, 0.0, 1.0, page_x, page_y);
  return {};
}

}  // namespace

Result<FPDF_FONT> InvisibleText::font_for(std::string_view text) {
  const Pdfium& pdf = pdfium();
  if (standard_font_covers(text)) {
    if (!standard_) {
      standard_.reset(pdf.call(&PdfiumApi::FPDFText_LoadStandardFont, document_, "Helvetica"));
      if (!standard_) return fail(describe(PdfiumErrorKind::FontLoading));
    }
    return standard_.get();
  }
  if (!unicode_ && !unicode_unavailable_) {
    const std::string& bytes = unicode_font_bytes();
    if (!bytes.empty()) {
      // As a CID font, whose characters map back to Unicode whatever script
      // they belong to.
      unicode_.reset(pdf.call(&PdfiumApi::FPDFText_LoadFont, document_,
                              reinterpret_cast<const unsigned char*>(bytes.data()),
                              static_cast<unsigned int>(bytes.size()), kFontTrueType, 1));
    }
    unicode_unavailable_ = !unicode_;
  }
  return unicode_.get();  // null: this word cannot be written
}

Result<void> InvisibleText::add(FPDF_PAGE page, std::span<const Word> words) {
  auto shown = displayed(page);
  if (!shown) return fail(shown.error());
  const Pdfium& pdf = pdfium();

  for (const Word& word : words) {
    std::string text = without_nul(word.text);
    float box_width = word.rect.w * shown->width;
    float size = word.rect.h * shown->height;
    if (text.empty() || !(box_width > 0) || !(size > 0)) continue;
    auto font = font_for(text);
    if (!font) return fail(font.error());
    if (*font == nullptr) continue;

    PageObjectHandle object(
        pdf.call(&PdfiumApi::FPDFPageObj_CreateTextObj, document_, *font, size));
    if (!object ||
        !pdf.call(&PdfiumApi::FPDFText_SetText, object.get(), utf16_units(text).data())) {
      return fail(describe(PdfiumErrorKind::TextPlacement));
    }
    // Measured before the space goes on, so the word's own letters fill the box.
    float natural = object_width(object.get());
    if (!pdf.call(&PdfiumApi::FPDFText_SetText, object.get(), utf16_units(text + " ").data()) ||
        !pdf.call(&PdfiumApi::FPDFTextObj_SetTextRenderMode, object.get(),
                  kTextRenderModeInvisible)) {
      return fail(describe(PdfiumErrorKind::TextPlacement));
    }
    if (natural > 0) {
      pdf.call(&PdfiumApi::FPDFPageObj_Transform, object.get(),
               static_cast<double>(box_width / natural), 0.0, 0.0, 1.0, 0.0, 0.0);
    }
    float left = word.rect.x * shown->width;
    float baseline = (word.rect.y + word.rect.h) * shown->height - kBaselineShare * size;
    if (auto placed = place(object.get(), *shown, left, baseline); !placed) return placed;
    pdf.call(&PdfiumApi::FPDFPage_InsertObject, page, object.release());
  }
  return {};
}

}  // namespace qm::pdf
