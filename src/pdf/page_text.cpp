#include "pdf/page_text.h"

#include <algorithm>

#include "pdf/handles.h"
#include "pdf/marked_content.h"
#include "pdf/page_device.h"
#include "pdf/pdfium_error.h"
#include "pdf/render.h"
#include "util/unicode.h"

namespace qm::pdf {
namespace {

bool is_scalar_value(char32_t c) {
  return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

// The box of character `index` as displayed, if it has a usable one.
std::optional<Rect> char_box(const PdfiumApi& api, FPDF_TEXTPAGE text, int index,
                             const PageDevice& device) {
  FS_RECTF loose{};
  if (!api.FPDFText_GetLooseCharBox(text, index, &loose)) return std::nullopt;
  return device.displayed(api, loose.left, loose.top, loose.right, loose.bottom);
}

// Whether character `index` belongs to an artifact, asking the engine once
// per text object: a run of characters usually shares one.
class ArtifactLookup {
 public:
  bool operator()(const PdfiumApi& api, FPDF_TEXTPAGE text, int index) {
    FPDF_PAGEOBJECT object = api.FPDFText_GetTextObject(text, index);
    if (object != last_) {
      last_ = object;
      last_is_artifact_ = is_artifact(api, object);
    }
    return last_is_artifact_;
  }

 private:
  FPDF_PAGEOBJECT last_ = nullptr;
  bool last_is_artifact_ = false;
};

}  // namespace

Result<PageText> page_text(const Page& page) {
  return page_text(page.handle());
}

Result<PageText> page_text(FPDF_PAGE page, ArtifactMarks marks) {
  const Pdfium& pdf = pdfium();
  TextPageHandle text(pdf.call(&PdfiumApi::FPDFText_LoadPage, page));
  if (!text) return fail(describe(PdfiumErrorKind::TextLayer));

  PageText result;
  pdf.locked([&](const PdfiumApi& api) {
    PageDevice device = PageDevice::of(api, page);
    ArtifactLookup artifact;
    int count = api.FPDFText_CountChars(text.get());
    result.chars.reserve(count > 0 ? static_cast<std::size_t>(count) : 0);
    result.text.reserve(result.chars.capacity());
    for (int i = 0; i < count; ++i) {
      char32_t c = api.FPDFText_GetUnicode(text.get(), i);
      if (!is_scalar_value(c)) continue;

      TextChar entry;
      entry.offset = result.text.size();
      entry.index = i;
      if (!is_white_space(c)) {
        if (auto box = char_box(api, text.get(), i, device)) {
          entry.has_box = true;
          entry.box = *box;
        }
      }
      if (marks == ArtifactMarks::Read) entry.artifact = artifact(api, text.get(), i);
      result.chars.push_back(entry);
      append_utf8(result.text, c);
    }
  });
  return result;
}

void append_text(PageText& text, const PageText& more) {
  if (more.chars.empty()) return;
  if (!text.text.empty()) {
    // The break is a character of its own, without a box, as the engine
    // gives one between lines.
    text.chars.push_back(TextChar{text.text.size(), false, {}, -1, false});
    text.text += '\n';
  }
  std::size_t shift = text.text.size();
  text.text += more.text;
  text.chars.reserve(text.chars.size() + more.chars.size());
  for (TextChar c : more.chars) {
    c.offset += shift;
    text.chars.push_back(c);
  }
}

std::span<const TextChar> chars_in(const PageText& text, std::size_t start, std::size_t end) {
  // Characters are stored in offset order, so the range is one contiguous run.
  auto by_offset = [](const TextChar& c, std::size_t at) { return c.offset < at; };
  auto first = std::lower_bound(text.chars.begin(), text.chars.end(), start, by_offset);
  auto last = std::lower_bound(first, text.chars.end(), end, by_offset);
  return {first, last};
}

std::optional<Rect> word_rect(const PageText& text, std::size_t start, std::size_t end) {
  std::optional<Rect> result;
  for (const TextChar& c : chars_in(text, start, end)) {
    if (c.has_box) result = result ? unite(*result, c.box) : c.box;
  }
  return result;
}

}  // namespace qm::pdf
