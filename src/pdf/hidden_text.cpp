#include "pdf/hidden_text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "pdf/dark_area.h"
#include "pdf/handles.h"
#include "pdf/page_device.h"
#include "pdf/page_objects.h"
#include "pdf/pdfium_error.h"
#include "pdf/render.h"

namespace qm::pdf {
namespace {

// The page is drawn at this many pixels per point: a glyph of a 4-point
// font still covers a few pixels, and a letter-sized page stays near two
// million of them.
constexpr float kPixelsPerPoint = 2.0f;
// A page larger than this is drawn at a lower resolution.
constexpr std::int64_t kMaxPixels = std::int64_t{1} << 23;
// How far around its cells an object's ink is looked for when objects are
// tested together, in points: room for italics and accents.
constexpr float kInkMargin = 2.0f;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
// The most drawings of a page beside its first: a hostile page of
// thousands of overlapping objects would otherwise cost one each. Beyond
// it, text is judged by whether the page has any ink under it at all, and
// the page cannot be cleaned object by object.
constexpr int kMaxDrawings = 24;
// The name of the content mark around optional content.
constexpr std::string_view kOptionalContentMark = "OC";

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

bool on_page(const Rect& r) {
  return r.x < 1 && r.x + r.w > 0 && r.y < 1 && r.y + r.h > 0;
}

bool invisible_mode(const PdfiumApi& api, FPDF_PAGEOBJECT text) {
  int mode = api.FPDFTextObj_GetTextRenderMode(text);
  return mode == kTextRenderModeInvisible || mode == kTextRenderModeClipInvisible;
}

// How much of the page must be drawn to tell what it hides.
enum class Drawing {
  None,       // nothing: it cannot hide text other than by its place
  Invisible,  // a picture, to see whether its invisible text lies over ink
  Full,       // a picture with each text object and without it
};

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

// A picture of the page as displayed, four bytes a pixel.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;

  std::uint32_t at(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
};

// Pixel bounds of a rectangle in fractions, clipped to the picture.
struct PixelBox {
  int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom excluded
  bool empty() const { return right <= left || bottom <= top; }
};

PixelBox pixels_of(const Rect& r, int width, int height, float margin_x = 0, float margin_y = 0) {
  auto clamp = [](float v, int most) {
    return std::clamp(static_cast<int>(std::floor(v)), 0, most);
  };
  auto clamp_up = [](float v, int most) {
    return std::clamp(static_cast<int>(std::ceil(v)), 0, most);
  };
  return {clamp((r.x - margin_x) * static_cast<float>(width), width),
          clamp((r.y - margin_y) * static_cast<float>(height), height),
          clamp_up((r.x + r.w + margin_x) * static_cast<float>(width), width),
          clamp_up((r.y + r.h + margin_y) * static_cast<float>(height), height)};
}

bool boxes_meet(const PixelBox& a, const PixelBox& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

class Painter {
 public:
  Painter(const PdfiumApi& api, FPDF_PAGE page, int width, int height)
      : api_(api), page_(page), width_(width), height_(height) {}

  std::optional<Picture> draw() const {
    Picture picture{width_, height_,
                    std::vector<std::uint32_t>(static_cast<std::size_t>(width_) *
                                               static_cast<std::size_t>(height_))};
    BitmapHandle bitmap(api_.FPDFBitmap_CreateEx(width_, height_, kBitmapFormatBgra,
                                                 picture.pixels.data(), width_ * 4));
    if (!bitmap) return std::nullopt;
    api_.FPDFBitmap_FillRect(bitmap.get(), 0, 0, width_, height_, kWhite);
    api_.FPDF_RenderPageBitmap(bitmap.get(), page_, 0, 0, width_, height_, 0, 0);
    // The handle's closer takes the engine lock, which the caller holds.
    api_.FPDFBitmap_Destroy(bitmap.release());
    return picture;
  }

 private:
  const PdfiumApi& api_;
  FPDF_PAGE page_;
  int width_;
  int height_;
};

// One text object under test: its characters (positions in the text) and
// where to look for its ink.
struct Tested {
  FPDF_PAGEOBJECT object = nullptr;
  bool invisible_mode = false;
  bool in_form = false;
  bool type3 = false;
  std::vector<std::size_t> chars;
  PixelBox region;
};

bool any_difference(const Picture& a, const Picture& b, const PixelBox& box) {
  for (int y = box.top; y < box.bottom; ++y) {
    const std::uint32_t* row_a = &a.pixels[static_cast<std::size_t>(y) * a.width];
    const std::uint32_t* row_b = &b.pixels[static_cast<std::size_t>(y) * b.width];
    for (int x = box.left; x < box.right; ++x) {
      if (row_a[x] != row_b[x]) return true;
    }
  }
  return false;
}

bool any_ink(const Picture& picture, const PixelBox& box) {
  for (int y = box.top; y < box.bottom; ++y) {
    for (int x = box.left; x < box.right; ++x) {
      if ((picture.at(x, y) & 0x00FFFFFF) != 0x00FFFFFF) return true;
    }
  }
  return false;
}

// The bounds of every pixel that differs, or an empty box.
PixelBox difference_bounds(const Picture& a, const Picture& b) {
  PixelBox out{a.width, a.height, 0, 0};
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      if (a.at(x, y) == b.at(x, y)) continue;
      out.left = std::min(out.left, x);
      out.right = std::max(out.right, x + 1);
      out.top = std::min(out.top, y);
      out.bottom = std::max(out.bottom, y + 1);
    }
  }
  return out;
}

bool contains(const PixelBox& outer, const PixelBox& inner) {
  return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
         inner.bottom <= outer.bottom;
}

class InkAnalysis {
 public:
  InkAnalysis(const PdfiumApi& api, FPDF_PAGE page, const PageText& text, PageInk& out)
      : api_(api), page_(page), text_(text), out_(out) {}
  ~InkAnalysis() {
    // Closed through the table: the caller holds the engine lock.
    if (text_page_ != nullptr) api_.FPDFText_ClosePage(text_page_);
  }
  InkAnalysis(const InkAnalysis&) = delete;
  InkAnalysis& operator=(const InkAnalysis&) = delete;

  // False when the page's characters cannot be read.
  bool run() {
    // Characters off the page as displayed are hidden whatever is drawn.
    bool off_page = false;
    for (std::size_t i = 0; i < text_.chars.size(); ++i) {
      const TextChar& c = text_.chars[i];
      if (c.has_box && !on_page(c.box)) out_.hidden[i] = off_page = true;
    }
    Drawing needed = DrawingCheck(api_).of_page(page_);
    // Most pages end here, before their objects are measured and their
    // characters matched to them.
    if (needed == Drawing::None && !off_page) return true;
    PageDevice device = PageDevice::of(api_, page_);
    std::vector<DrawnObject> objects = drawn_objects(api_, device);
    std::unordered_map<FPDF_PAGEOBJECT, bool> in_form = objects_in_forms(objects);
    if (needed == Drawing::None) {
      // Text off the page alone is told by the objects' places, without
      // matching characters to objects (which costs what reading the text does).
      place_off_page_characters(objects, in_form);
      return true;
    }
    text_page_ = api_.FPDFText_LoadPage(page_);
    if (text_page_ == nullptr) return false;
    if (off_page) collect_off_page_objects(objects, in_form);

    float scale = kPixelsPerPoint;
    double area = static_cast<double>(device.width) * device.height * scale * scale;
    if (area > static_cast<double>(kMaxPixels)) {
      scale = static_cast<float>(scale * std::sqrt(static_cast<double>(kMaxPixels) / area));
    }
    int width = std::max(1, round_to_int(device.width * scale));
    int height = std::max(1, round_to_int(device.height * scale));
    Painter painter(api_, page_, width, height);
    auto whole = painter.draw();
    if (!whole) return true;
    out_.drawn = true;

    std::vector<Tested> tested =
        text_objects(objects, in_form, width, height, scale / device.width, scale / device.height);
    if (needed == Drawing::Invisible) {
      // Invisible text draws nothing: the picture alone tells whether there
      // is ink under it. The rest of the page's text cannot hide.
      for (const Tested& object : tested) {
        if (object.invisible_mode) judge(object, *whole, *whole);
      }
      return true;
    }
    test_in_rounds(painter, *whole, tested);
    test_other_layer_objects(painter, *whole, objects, in_form, tested);
    judge_orphans(*whole);
    return true;
  }

 private:
  std::unordered_map<FPDF_PAGEOBJECT, bool> objects_in_forms(
      const std::vector<DrawnObject>& objects) const {
    std::unordered_map<FPDF_PAGEOBJECT, bool> in_form;
    int top_level = api_.FPDFPage_CountObjects(page_);
    std::unordered_map<FPDF_PAGEOBJECT, bool> own;
    for (int i = 0; i < top_level; ++i) own[api_.FPDFPage_GetObject(page_, i)] = true;
    for (const DrawnObject& drawn : objects) in_form[drawn.object] = !own.contains(drawn.object);
    return in_form;
  }

  // Text objects whose characters all lie off the page: nothing of them shows.
  void collect_off_page_objects(const std::vector<DrawnObject>& objects,
                                const std::unordered_map<FPDF_PAGEOBJECT, bool>& in_form) {
    std::unordered_map<FPDF_PAGEOBJECT, std::pair<int, int>> counts;  // off, all
    for (std::size_t i = 0; i < text_.chars.size(); ++i) {
      const TextChar& c = text_.chars[i];
      if (!c.has_box || c.index < 0) continue;
      auto& [off, all] = counts[api_.FPDFText_GetTextObject(text_page_, c.index)];
      ++all;
      if (out_.hidden[i]) ++off;
    }
    std::vector<FPDF_PAGEOBJECT> partly_shown;
    for (const DrawnObject& drawn : objects) {
      if (drawn.kind != kPageObjectText) continue;
      auto found = counts.find(drawn.object);
      if (found == counts.end() || found->second.first == 0) continue;
      if (found->second.first == found->second.second && drawn.bounds && !on_page(*drawn.bounds)) {
        add_unseen(drawn.object, in_form);
      } else {
        partly_shown.push_back(drawn.object);
      }
    }
    // A line that runs on past the page's edge is part of the text the
    // page shows, as a viewer's search finds it: only text wholly outside
    // the page is hidden by its place.
    if (partly_shown.empty()) return;
    for (std::size_t i = 0; i < text_.chars.size(); ++i) {
      const TextChar& c = text_.chars[i];
      if (!out_.hidden[i] || c.index < 0) continue;
      FPDF_PAGEOBJECT object = api_.FPDFText_GetTextObject(text_page_, c.index);
      if (std::ranges::find(partly_shown, object) != partly_shown.end()) out_.hidden[i] = false;
    }
  }

  // Off-page characters stay hidden only where a text object wholly off the
  // page holds them; the rest belong to lines that run on past the edge.
  void place_off_page_characters(const std::vector<DrawnObject>& objects,
                                 const std::unordered_map<FPDF_PAGEOBJECT, bool>& in_form) {
    std::vector<Rect> off;
    for (const DrawnObject& drawn : objects) {
      if (drawn.kind != kPageObjectText || !drawn.bounds || on_page(*drawn.bounds)) continue;
      off.push_back(*drawn.bounds);
      add_unseen(drawn.object, in_form);
    }
    for (std::size_t i = 0; i < text_.chars.size(); ++i) {
      if (!out_.hidden[i]) continue;
      const Rect& c = text_.chars[i].box;
      float x = c.x + c.w / 2, y = c.y + c.h / 2;
      out_.hidden[i] = std::ranges::any_of(off, [&](const Rect& r) {
        return x >= r.x && x <= r.x + r.w && y >= r.y && y <= r.y + r.h;
      });
    }
  }

  void add_unseen(FPDF_PAGEOBJECT object,
                  const std::unordered_map<FPDF_PAGEOBJECT, bool>& in_form) {
    if (std::ranges::find(out_.unseen, object) != out_.unseen.end()) return;
    out_.unseen.push_back(object);
    auto found = in_form.find(object);
    if (found != in_form.end() && found->second) out_.entangled = true;
  }

  std::vector<Tested> text_objects(const std::vector<DrawnObject>& objects,
                                   const std::unordered_map<FPDF_PAGEOBJECT, bool>& in_form,
                                   int width, int height, float margin_x, float margin_y) {
    std::unordered_map<FPDF_PAGEOBJECT, std::size_t> at;
    std::vector<Tested> tested;
    for (const DrawnObject& drawn : objects) {
      if (drawn.kind != kPageObjectText) continue;
      at[drawn.object] = tested.size();
      Tested entry;
      entry.object = drawn.object;
      int mode = api_.FPDFTextObj_GetTextRenderMode(drawn.object);
      entry.invisible_mode =
          mode == kTextRenderModeInvisible || mode == kTextRenderModeClipInvisible;
      entry.in_form = in_form.at(drawn.object);
      entry.type3 = is_type3(api_, drawn.object);
      entry.region = PixelBox{width, height, 0, 0};
      tested.push_back(entry);
    }
    for (std::size_t i = 0; i < text_.chars.size(); ++i) {
      const TextChar& c = text_.chars[i];
      if (!c.has_box || c.index < 0 || out_.hidden[i]) continue;
      auto found = at.find(api_.FPDFText_GetTextObject(text_page_, c.index));
      if (found == at.end()) {
        orphans_.push_back(i);
        continue;
      }
      Tested& entry = tested[found->second];
      entry.chars.push_back(i);
      PixelBox cell = pixels_of(c.box, width, height, margin_x * kInkMargin, margin_y * kInkMargin);
      entry.region = {std::min(entry.region.left, cell.left), std::min(entry.region.top, cell.top),
                      std::max(entry.region.right, cell.right),
                      std::max(entry.region.bottom, cell.bottom)};
    }
    std::erase_if(tested, [](const Tested& t) { return t.chars.empty(); });
    return tested;
  }

  // Objects are taken out together when their regions do not meet, so a
  // page costs a few drawings rather than one per object.
  void test_in_rounds(const Painter& painter, const Picture& whole, std::vector<Tested>& tested) {
    std::vector<bool> done(tested.size());
    std::size_t left = tested.size();
    while (left > 0) {
      if (drawings_ >= kMaxDrawings) {
        out_.entangled = true;
        for (std::size_t t = 0; t < tested.size(); ++t) {
          if (!done[t]) judge_by_ink_under(tested[t], whole);
        }
        return;
      }
      std::vector<std::size_t> round;
      for (std::size_t t = 0; t < tested.size(); ++t) {
        if (done[t]) continue;
        bool clear = std::ranges::none_of(round, [&](std::size_t other) {
          return boxes_meet(tested[other].region, tested[t].region);
        });
        // Type 3 objects go alone: their ink may fall anywhere.
        if (tested[t].type3 && !round.empty()) clear = false;
        if (!round.empty() && tested[round.front()].type3) clear = false;
        if (!clear) continue;
        round.push_back(t);
        done[t] = true;
        --left;
      }
      for (std::size_t t : round) api_.FPDFPageObj_SetIsActive(tested[t].object, 0);
      ++drawings_;
      auto without = painter.draw();
      for (std::size_t t : round) api_.FPDFPageObj_SetIsActive(tested[t].object, 1);
      if (!without) return;
      for (std::size_t t : round) judge(tested[t], whole, *without);
      if (round.size() == 1 && tested[round.front()].type3) {
        measure_ink(tested[round.front()], whole, *without);
      }
    }
  }

  // Characters of objects the walk did not reach (forms nested deeper than
  // it goes): hidden where the page has no ink under them, and the page
  // cannot be cleaned object by object.
  void judge_orphans(const Picture& whole) {
    if (orphans_.empty()) return;
    out_.entangled = true;
    for (std::size_t i : orphans_) {
      if (!any_ink(whole, pixels_of(text_.chars[i].box, whole.width, whole.height))) {
        out_.hidden[i] = true;
      }
    }
  }

  void judge_by_ink_under(const Tested& object, const Picture& whole) {
    for (std::size_t i : object.chars) {
      if (!any_ink(whole, pixels_of(text_.chars[i].box, whole.width, whole.height))) {
        out_.hidden[i] = true;
      }
    }
  }

  void judge(const Tested& object, const Picture& whole, const Picture& without) {
    std::size_t hidden = 0;
    for (std::size_t i : object.chars) {
      PixelBox cell = pixels_of(text_.chars[i].box, whole.width, whole.height);
      bool shows =
          object.invisible_mode ? any_ink(whole, cell) : any_difference(whole, without, cell);
      if (!shows) {
        out_.hidden[i] = true;
        ++hidden;
      }
    }
    if (hidden == 0) return;
    bool all = hidden == object.chars.size();
    bool leaves_ink = object.invisible_mode ? false : any_difference(whole, without, object.region);
    if (all && !leaves_ink && !object.type3) {
      out_.unseen.push_back(object.object);
      if (object.in_form) out_.entangled = true;
    } else {
      out_.entangled = true;
    }
  }

  // A Type 3 object's ink anywhere on the page, when it reaches beyond its cells.
  void measure_ink(const Tested& object, const Picture& whole, const Picture& without) {
    PixelBox ink = difference_bounds(whole, without);
    bool hidden_all =
        std::ranges::all_of(object.chars, [&](std::size_t i) { return out_.hidden[i]; });
    if (ink.empty()) {
      if (hidden_all) {
        out_.unseen.push_back(object.object);
        if (object.in_form) out_.entangled = true;
      }
      return;
    }
    if (contains(object.region, ink)) return;
    out_.entangled = true;
    Rect box{static_cast<float>(ink.left) / static_cast<float>(whole.width),
             static_cast<float>(ink.top) / static_cast<float>(whole.height),
             static_cast<float>(ink.right - ink.left) / static_cast<float>(whole.width),
             static_cast<float>(ink.bottom - ink.top) / static_cast<float>(whole.height)};
    for (std::size_t i : object.chars) out_.ink[i] = unite(text_.chars[i].box, box);
  }

  // Shapes, images, forms and text of optional content that draw nothing.
  // Text objects of optional content without characters of their own
  // count among them: the engine's text leaves out a copy drawn exactly over
  // another, which other readers still find.
  void test_other_layer_objects(const Painter& painter, const Picture& whole,
                                const std::vector<DrawnObject>& objects,
                                const std::unordered_map<FPDF_PAGEOBJECT, bool>& in_form,
                                const std::vector<Tested>& tested) {
    for (const DrawnObject& drawn : objects) {
      if (!is_optional_content(api_, drawn.object)) continue;
      if (drawn.kind == kPageObjectText &&
          std::ranges::any_of(tested, [&](const Tested& t) { return t.object == drawn.object; })) {
        continue;
      }
      if (in_form.at(drawn.object)) continue;  // its form is tested as a whole
      if (drawings_ >= kMaxDrawings) {
        out_.entangled = true;
        return;
      }
      ++drawings_;
      api_.FPDFPageObj_SetIsActive(drawn.object, 0);
      auto without = painter.draw();
      api_.FPDFPageObj_SetIsActive(drawn.object, 1);
      if (!without) return;
      if (difference_bounds(whole, *without).empty()) add_unseen(drawn.object, in_form);
    }
  }

  const PdfiumApi& api_;
  FPDF_PAGE page_;
  FPDF_TEXTPAGE text_page_ = nullptr;
  int drawings_ = 0;
  std::vector<std::size_t> orphans_;
  const PageText& text_;
  PageInk& out_;
};

}  // namespace

bool PageInk::any_hidden() const {
  return std::ranges::any_of(hidden, [](bool h) { return h; });
}

Result<PageInk> page_ink(FPDF_PAGE page, const PageText& text) {
  PageInk out;
  out.hidden.assign(text.chars.size(), false);
  out.ink.assign(text.chars.size(), std::nullopt);
  bool read = pdfium().locked(
      [&](const PdfiumApi& api) { return InkAnalysis(api, page, text, out).run(); });
  if (!read) return fail(describe(PdfiumErrorKind::TextLayer));
  return out;
}

PageText selected_chars(const PageText& text, const std::vector<bool>& keep) {
  PageText out;
  for (std::size_t i = 0; i < text.chars.size(); ++i) {
    const TextChar& c = text.chars[i];
    bool blank = !c.has_box;
    if (!blank && !(i < keep.size() && keep[i])) continue;
    std::size_t end = i + 1 < text.chars.size() ? text.chars[i + 1].offset : text.text.size();
    TextChar moved = c;
    moved.offset = out.text.size();
    out.text.append(text.text, c.offset, end - c.offset);
    out.chars.push_back(moved);
  }
  return out;
}

}  // namespace qm::pdf
