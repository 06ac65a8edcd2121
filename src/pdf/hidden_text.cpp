#include "pdf/hidden_text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "pdf/handles.h"
#include "pdf/hiding_objects.h"
#include "pdf/ink_picture.h"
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
// The most drawings of a page beside its first: a hostile page of
// thousands of overlapping objects would otherwise cost one each. Beyond
// it, text is judged by whether the page has any ink under it at all, and
// the page cannot be cleaned object by object.
constexpr int kMaxDrawings = 24;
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
    Drawing needed = drawing_needed(api_, page_);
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
