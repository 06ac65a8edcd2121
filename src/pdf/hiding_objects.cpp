#include "pdf/hiding_objects.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pdf/dark_area.h"

namespace qm::pdf {
namespace {

// The name of the content mark around optional content.
constexpr std::string_view kOptionalContentMark = "OC";

// Whether the object's clip can hide part of it: anything but one
// rectangle, upright, that holds the object's bounds (the page-sized clip
// that many producers wrap around everything).
bool clip_can_hide(const PdfiumApi& api, FPDF_PAGEOBJECT object) {
  FPDF_CLIPPATH clip = api.FPDFPageObj_GetClipPath(object);
  if (clip == nullptr) return false;
  int paths = api.FPDFClipPath_CountPaths(clip);
  if (paths <= 0) return false;
  if (paths > 1) return true;
  int segments = api.FPDFClipPath_CountPathSegments(clip, 0);
  if (segments < 4 || segments > 5) return true;
  float left = 1e30f, bottom = 1e30f, right = -1e30f, top = -1e30f;
  std::array<std::pair<float, float>, 5> points{};
  for (int i = 0; i < segments; ++i) {
    FPDF_PATHSEGMENT segment = api.FPDFClipPath_GetPathSegment(clip, 0, i);
    float x = 0, y = 0;
    if (segment == nullptr || !api.FPDFPathSegment_GetPoint(segment, &x, &y)) return true;
    points[static_cast<std::size_t>(i)] = {x, y};
    left = std::min(left, x);
    right = std::max(right, x);
    bottom = std::min(bottom, y);
    top = std::max(top, y);
  }
  // Each corner on the rectangle's edges: upright.
  for (int i = 0; i < segments; ++i) {
    auto [x, y] = points[static_cast<std::size_t>(i)];
    if (x != left && x != right) return true;
    if (y != bottom && y != top) return true;
  }
  float o_left = 0, o_bottom = 0, o_right = 0, o_top = 0;
  if (!api.FPDFPageObj_GetBounds(object, &o_left, &o_bottom, &o_right, &o_top)) return true;
  return o_left < left || o_right > right || o_bottom < bottom || o_top > top;
}

bool dark_and_opaque(const PdfiumApi& api, FPDF_PAGEOBJECT path) {
  unsigned red = 0, green = 0, blue = 0, alpha = 0;
  if (!api.FPDFPageObj_GetFillColor(path, &red, &green, &blue, &alpha)) return false;
  return alpha == 255 && luminance(red, green, blue) <= kMaxDarkLuminance;
}

// Page-space bounds, for comparing objects of the page's own list.
std::optional<std::array<float, 4>> page_bounds(const PdfiumApi& api, FPDF_PAGEOBJECT object) {
  std::array<float, 4> b{};
  if (!api.FPDFPageObj_GetBounds(object, &b[0], &b[1], &b[2], &b[3])) return std::nullopt;
  return b;
}

bool bounds_meet(const std::array<float, 4>& a, const std::array<float, 4>& b) {
  return a[0] < b[2] && b[0] < a[2] && a[1] < b[3] && b[1] < a[3];
}

// Forms can hold forms; deeper than this, a page is drawn to be sure.
constexpr int kMaxCheckDepth = 32;

class DrawingCheck {
 public:
  explicit DrawingCheck(const PdfiumApi& api) : api_(api) {}

  // Looks at the objects without measuring them, but for shapes and images
  // drawn after text, which are measured against the text before them.
  Drawing of_page(FPDF_PAGE page) {
    int count = api_.FPDFPage_CountObjects(page);
    for (int i = 0; i < count && needed_ != Drawing::Full; ++i) {
      object(api_.FPDFPage_GetObject(page, i), 0, /*top_level=*/true);
    }
    return needed_;
  }

 private:
  void object(FPDF_PAGEOBJECT object, int depth, bool top_level) {
    if (object == nullptr || needed_ == Drawing::Full) return;
    if (is_optional_content(api_, object)) {
      needed_ = Drawing::Full;
      return;
    }
    int kind = api_.FPDFPageObj_GetType(object);
    if (kind == kPageObjectText) {
      if (is_type3(api_, object) || clip_can_hide(api_, object)) {
        needed_ = Drawing::Full;
      } else if (invisible_mode(api_, object)) {
        needed_ = Drawing::Invisible;
      } else if (top_level) {
        text_so_far_.push_back(object);
      }
      return;
    }
    if (kind == kPageObjectForm) {
      if (depth >= kMaxCheckDepth) {
        needed_ = Drawing::Full;
        return;
      }
      int count = api_.FPDFFormObj_CountObjects(object);
      for (int i = 0; i < count; ++i) {
        this->object(api_.FPDFFormObj_GetObject(object, static_cast<unsigned long>(i)), depth + 1,
                     false);
      }
      return;
    }
    if (top_level && !text_so_far_.empty() && paints_opaquely(object, kind) &&
        over_earlier_text(object)) {
      needed_ = Drawing::Full;
    }
  }

  // A filled shape or an image. Dark boxes are left to the check for
  // covered-up text, which names them for what they are.
  bool paints_opaquely(FPDF_PAGEOBJECT object, int kind) const {
    if (kind == kPageObjectImage) return true;
    if (kind != kPageObjectPath) return false;
    int fill = kFillModeNone;
    FPDF_BOOL stroke = 0;
    return api_.FPDFPath_GetDrawMode(object, &fill, &stroke) && fill != kFillModeNone &&
           !dark_and_opaque(api_, object);
  }

  bool over_earlier_text(FPDF_PAGEOBJECT object) {
    auto bounds = page_bounds(api_, object);
    if (!bounds) return false;
    for (FPDF_PAGEOBJECT text : text_so_far_) {
      auto found = measured_.find(text);
      if (found == measured_.end()) found = measured_.emplace(text, page_bounds(api_, text)).first;
      if (found->second && bounds_meet(*found->second, *bounds)) return true;
    }
    return false;
  }

  const PdfiumApi& api_;
  Drawing needed_ = Drawing::None;
  std::vector<FPDF_PAGEOBJECT> text_so_far_;
  std::unordered_map<FPDF_PAGEOBJECT, std::optional<std::array<float, 4>>> measured_;
};

}  // namespace

bool is_optional_content(const PdfiumApi& api, FPDF_PAGEOBJECT object) {
  int count = api.FPDFPageObj_CountMarks(object);
  for (int i = 0; i < count; ++i) {
    FPDF_PAGEOBJECTMARK mark = api.FPDFPageObj_GetMark(object, static_cast<unsigned long>(i));
    std::array<unsigned short, 4> name{};
    unsigned long length = 0;
    if (mark == nullptr || !api.FPDFPageObjMark_GetName(mark, name.data(), sizeof name, &length)) {
      continue;
    }
    if (length == (kOptionalContentMark.size() + 1) * sizeof(unsigned short) && name[0] == 'O' &&
        name[1] == 'C') {
      return true;
    }
  }
  return false;
}

// A Type 3 font is "embedded" (its glyphs are in the file) but has no font
// program: its glyphs are content streams that may draw anywhere.
bool is_type3(const PdfiumApi& api, FPDF_PAGEOBJECT text) {
  FPDF_FONT font = api.FPDFTextObj_GetFont(text);
  if (font == nullptr || api.FPDFFont_GetIsEmbedded(font) != 1) return false;
  unsigned long size = 0;
  return !api.FPDFFont_GetFontData(font, nullptr, 0, &size) || size == 0;
}

bool invisible_mode(const PdfiumApi& api, FPDF_PAGEOBJECT text) {
  int mode = api.FPDFTextObj_GetTextRenderMode(text);
  return mode == kTextRenderModeInvisible || mode == kTextRenderModeClipInvisible;
}

bool on_page(const Rect& r) {
  return r.x < 1 && r.x + r.w > 0 && r.y < 1 && r.y + r.h > 0;
}

Drawing drawing_needed(const PdfiumApi& api, FPDF_PAGE page) {
  return DrawingCheck(api).of_page(page);
}

}  // namespace qm::pdf
