#include "detect/covered_text.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "detect/filler_text.h"
#include "pdf/dark_area.h"
#include "pdf/handles.h"
#include "pdf/page_device.h"
#include "pdf/page_objects.h"
#include "pdf/pdfium.h"
#include "pdf/render.h"
#include "util/unicode.h"

namespace qm::detect {
namespace {

using pdf::PdfiumApi;

// A box must be wider and taller than this, in points: thinner fills are
// rules, underlines and table borders.
constexpr float kMinBoxSide = 4.0f;
// The share of a character's area a box must hide for the character to count as covered.
constexpr float kMinCoveredShare = 0.8f;
// The share of a box's rendered pixels that must be dark for it to hide
// anything: room for a white "REDACTED" printed over it.
constexpr double kMinDarkPixels = 0.8;

// A filled, opaque, dark path large enough to hide text, in drawing order.
struct Box {
  int order;
  pdf::Rect rect;
};

bool hides_like_a_box(const PdfiumApi& api, const pdf::DrawnObject& drawn,
                      const pdf::PageDevice& device) {
  if (drawn.kind != pdf::kPageObjectPath || !drawn.bounds) return false;
  if (!(drawn.bounds->w * device.width > kMinBoxSide) ||
      !(drawn.bounds->h * device.height > kMinBoxSide)) {
    return false;
  }
  int fill = pdf::kFillModeNone;
  pdf::FPDF_BOOL stroke = 0;
  if (!api.FPDFPath_GetDrawMode(drawn.object, &fill, &stroke) || fill == pdf::kFillModeNone) {
    return false;
  }
  if (api.FPDFPageObj_HasTransparency(drawn.object)) return false;
  unsigned red = 0, green = 0, blue = 0, alpha = 0;
  if (!api.FPDFPageObj_GetFillColor(drawn.object, &red, &green, &blue, &alpha)) return false;
  return alpha == 255 && pdf::luminance(red, green, blue) <= pdf::kMaxDarkLuminance;
}

float area(const pdf::Rect& r) {
  return r.w * r.h;
}

float overlap_area(const pdf::Rect& a, const pdf::Rect& b) {
  float w = std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
  float h = std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
  return w > 0 && h > 0 ? w * h : 0;
}

// How a text object is drawn: when, and whether in a dark fill, which a
// dark box under it swallows as surely as one over it.
struct TextDrawing {
  int order = -1;
  bool dark = false;
};

bool filled_dark(const PdfiumApi& api, pdf::FPDF_PAGEOBJECT text) {
  unsigned red = 0, green = 0, blue = 0, alpha = 0;
  if (!api.FPDFPageObj_GetFillColor(text, &red, &green, &blue, &alpha)) return false;
  return alpha > 0 && pdf::luminance(red, green, blue) <= pdf::kMaxDarkLuminance;
}

// What the page says of one character: where its glyph is, and how it is drawn.
struct Glyph {
  pdf::Rect box;
  TextDrawing drawing;  // order -1 when unknown
};

// For each character of `text` with a box, by position: its glyph's tight
// box (the loose box reaches above and below the letters, into the lines
// around) and the drawing order of its text object.
std::vector<Glyph> glyphs_of(
    const PdfiumApi& api, pdf::FPDF_TEXTPAGE text_page, const pdf::PageDevice& device,
    const pdf::PageText& text,
    const std::unordered_map<pdf::FPDF_PAGEOBJECT, TextDrawing>& drawing_of) {
  std::vector<Glyph> glyphs(text.chars.size());
  for (std::size_t i = 0; i < text.chars.size(); ++i) {
    const pdf::TextChar& c = text.chars[i];
    if (!c.has_box || c.index < 0) continue;
    double left = 0, right = 0, bottom = 0, top = 0;
    std::optional<pdf::Rect> tight;
    if (api.FPDFText_GetCharBox(text_page, c.index, &left, &right, &bottom, &top)) {
      tight = device.displayed(api, left, top, right, bottom);
    }
    glyphs[i].box = tight.value_or(c.box);
    auto found = drawing_of.find(api.FPDFText_GetTextObject(text_page, c.index));
    if (found != drawing_of.end()) glyphs[i].drawing = found->second;
  }
  return glyphs;
}

// The positions of the characters each box covers, the first box drawn
// over a character claiming it. A box drawn under a character hides it
// only when the character is dark too: black on black reads as one black
// area, white on black reads well.
std::vector<std::vector<std::size_t>> covered_by_box(const std::vector<Box>& boxes,
                                                     const std::vector<Glyph>& glyphs) {
  std::vector<std::vector<std::size_t>> covered(boxes.size());
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    const Glyph& glyph = glyphs[i];
    if (glyph.drawing.order < 0 || !(area(glyph.box) > 0)) continue;
    for (std::size_t b = 0; b < boxes.size(); ++b) {
      if (boxes[b].order <= glyph.drawing.order && !glyph.drawing.dark) continue;
      if (overlap_area(glyph.box, boxes[b].rect) >= kMinCoveredShare * area(glyph.box)) {
        covered[b].push_back(i);
        break;
      }
    }
  }
  return covered;
}

std::size_t end_of(const pdf::PageText& text, std::size_t position) {
  return position + 1 < text.chars.size() ? text.chars[position + 1].offset : text.text.size();
}

bool only_white_space_between(const pdf::PageText& text, std::size_t from, std::size_t to) {
  std::string_view between(text.text.data() + end_of(text, from),
                           text.chars[to].offset - end_of(text, from));
  return is_blank(between);
}

// One hit per run of covered characters (positions in text order) that
// only white space separates.
void add_runs(const pdf::PageText& text, const std::vector<std::size_t>& positions,
              std::uint16_t page_number, std::vector<Hit>& hits) {
  if (positions.empty()) return;
  std::size_t run_start = 0;
  for (std::size_t i = 1; i <= positions.size(); ++i) {
    bool run_goes_on =
        i < positions.size() && only_white_space_between(text, positions[i - 1], positions[i]);
    if (run_goes_on) continue;
    std::size_t start = text.chars[positions[run_start]].offset;
    std::size_t end = end_of(text, positions[i - 1]);
    std::string found = text.text.substr(start, end - start);
    run_start = i;
    if (is_filler_text(found)) continue;
    auto rects = span_rects(text, start, end);
    if (rects.empty()) continue;
    hits.push_back({page_number, std::string(kCoveredKind), std::move(found), std::move(rects),
                    kCoveredConfidence});
  }
}

}  // namespace

std::vector<Hit> find_covered_text(const pdf::Page& page, const pdf::PageText& text,
                                   std::uint16_t page_number) {
  const pdf::Pdfium& engine = pdf::pdfium();
  std::vector<Box> boxes;
  std::unordered_map<pdf::FPDF_PAGEOBJECT, TextDrawing> text_drawing;
  engine.locked([&](const PdfiumApi& api) {
    pdf::PageDevice device = pdf::PageDevice::of(api, page.handle());
    for (const pdf::DrawnObject& drawn : pdf::drawn_objects(api, device)) {
      if (drawn.kind == pdf::kPageObjectText) {
        text_drawing.emplace(drawn.object,
                             TextDrawing{drawn.order, filled_dark(api, drawn.object)});
      }
      if (hides_like_a_box(api, drawn, device)) boxes.push_back({drawn.order, *drawn.bounds});
    }
  });
  // Most pages have no dark box at all; they cost nothing more.
  if (boxes.empty() || text.chars.empty()) return {};

  pdf::TextPageHandle text_page(engine.call(&PdfiumApi::FPDFText_LoadPage, page.handle()));
  if (!text_page) return {};
  std::vector<Glyph> glyphs;
  engine.locked([&](const PdfiumApi& api) {
    glyphs = glyphs_of(api, text_page.get(), pdf::PageDevice::of(api, page.handle()), text,
                       text_drawing);
  });
  text_page.reset();

  auto covered = covered_by_box(boxes, glyphs);
  if (std::ranges::all_of(covered, [](const auto& positions) { return positions.empty(); })) {
    return {};
  }
  // The boxes must also be seen: not clipped away or painted over.
  std::vector<pdf::Rect> hiding;
  for (std::size_t b = 0; b < boxes.size(); ++b) {
    if (!covered[b].empty()) hiding.push_back(boxes[b].rect);
  }
  auto shares = pdf::dark_shares(page, hiding);
  if (!shares) return {};
  std::vector<std::size_t> positions;
  for (std::size_t b = 0, h = 0; b < boxes.size(); ++b) {
    if (covered[b].empty()) continue;
    const auto& share = (*shares)[h++];
    if (share && *share >= kMinDarkPixels) {
      positions.insert(positions.end(), covered[b].begin(), covered[b].end());
    }
  }
  // Runs are cut in text order whatever box hid each character, so hits
  // come in text order like every other kind's.
  std::ranges::sort(positions);
  std::vector<Hit> hits;
  add_runs(text, positions, page_number, hits);
  return hits;
}

}  // namespace qm::detect
