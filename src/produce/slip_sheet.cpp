/*
 * Composes the text of the pages that stand in for withheld content and sets it on new pages of
 * the output. The two sheet builders turn a reason and an optional description into a heading and
 * lines that are not yet wrapped. add_slip_sheet then appends a page, scales type and margins to
 * its size, works out how many characters fit across, and places the wrapped lines one by one,
 * moving the baseline down from the heading. An engine failure while placing text ends the work
 * with an error.
 */
#include "produce/slip_sheet.h"

#include <algorithm>

#include "pdf/pdfium.h"
#include "pdf/pdfium_error.h"
#include "util/unicode.h"

namespace qm::produce {
namespace {

using pdf::PdfiumApi;
using pdf::PdfiumErrorKind;

// Helvetica's characters average about half an em; wrapping by this keeps
// lines inside the margins for ordinary text.
constexpr float kAverageCharacterWidth = 0.55f;
// Distance between baselines as a multiple of the type size: 12-point lines stand 16.8 points
// apart.
constexpr float kLineSpacing = 1.4f;

std::string reason_line(const Reason& reason) {
  if (reason.description.empty()) return "Reason: " + reason.code;
  return "Reason: " + reason.code + " - " + reason.description;
}

// Splits at newlines only; fitting the width is left to wrap_text. The loop also runs when `from`
// equals the size, so an empty text gives one empty line and "a\n" gives "a" and "".
void add_wrapped(std::vector<std::string>& lines, std::string_view text) {
  for (std::size_t from = 0; from <= text.size();) {
    std::size_t end = text.find('\n', from);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(from, end - from));
    from = end + 1;
  }
}

// The byte length of the first `count` characters of `text`.
std::size_t prefix_bytes(std::string_view text, std::size_t count) {
  std::size_t at = 0;
  for (std::size_t seen = 0; seen < count && at < text.size(); ++seen) next_code_point(text, at);
  return at;
}

// `x` and `baseline` are in the page's own space, with y growing upwards from the bottom edge,
// unlike the stamps' display coordinates.
Result<void> place_line(const OutputDocument& output, pdf::FPDF_PAGE page, std::string_view text,
                        pdf::FPDF_FONT font, float size, float x, float baseline) {
  const pdf::Pdfium& engine = pdf::pdfium();
  pdf::PageObjectHandle object(
      engine.call(&PdfiumApi::FPDFPageObj_CreateTextObj, output.handle(), font, size));
  // The temporary from utf16_units lives until the end of the full expression, so its data pointer
  // stays valid during the call.
  if (!object ||
      !engine.call(&PdfiumApi::FPDFText_SetText, object.get(), utf16_units(text).data())) {
    return fail(pdf::describe(PdfiumErrorKind::TextPlacement));
  }
  if (!engine.call(&PdfiumApi::FPDFPageObj_SetFillColor, object.get(), 0u, 0u, 0u, 255u)) {
    return fail(pdf::describe(PdfiumErrorKind::CallFailed));
  }
  engine.call(&PdfiumApi::FPDFPageObj_Transform, object.get(), 1.0, 0.0, 0.0, 1.0,
              static_cast<double>(x), static_cast<double>(baseline));
  // Insertion hands the object to the page, so the handle must let go of it or it would be freed
  // twice.
  engine.call(&PdfiumApi::FPDFPage_InsertObject, page, object.release());
  return {};
}

}  // namespace

// Fills each line greedily, counting characters and not bytes. With 5 columns, "ab abcdefg h"
// becomes "ab", "abcde" and "fg h": the long word is cut, and its remainder starts a line that
// later words may join.
std::vector<std::string> wrap_text(std::string_view text, std::size_t columns) {
  // With zero columns the cut below would remove no bytes and the loop would never end.
  columns = std::max<std::size_t>(columns, 1);
  std::vector<std::string> lines;
  std::string line;
  auto flush = [&] {
    lines.push_back(std::move(line));
    // A moved-from string has an unspecified value, so it is cleared before reuse.
    line.clear();
  };
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t end = text.find(' ', from);
    if (end == std::string_view::npos) end = text.size();
    std::string_view word = text.substr(from, end - from);
    from = end + 1;
    // Leading and repeated spaces give empty words, which collapse here.
    if (word.empty()) continue;
    if (!line.empty() && character_count(line) + 1 + character_count(word) > columns) flush();
    while (character_count(word) > columns) {
      if (!line.empty()) flush();
      std::size_t cut = prefix_bytes(word, columns);
      lines.emplace_back(word.substr(0, cut));
      word.remove_prefix(cut);
    }
    if (word.empty()) continue;
    if (!line.empty()) line += ' ';
    line += word;
  }
  // Empty or all-space text still yields one empty line, so a blank line in a description keeps
  // its height on the sheet.
  if (!line.empty() || lines.empty()) flush();
  return lines;
}

SlipSheet document_slip_sheet(const Reason& reason, std::string_view description, int pages) {
  SlipSheet sheet{kDocumentWithheldHeading, {reason_line(reason)}};
  // The prefix is joined on before splitting, so only the first line of a description carries it.
  if (!is_blank(description)) add_wrapped(sheet.lines, "Description: " + std::string(description));
  sheet.lines.push_back(std::to_string(pages) + (pages == 1 ? " page" : " pages") + " withheld");
  return sheet;
}

SlipSheet page_slip_sheet(const Reason& reason, std::string_view description) {
  SlipSheet sheet{kPageWithheldHeading, {reason_line(reason)}};
  if (!is_blank(description)) add_wrapped(sheet.lines, "Description: " + std::string(description));
  return sheet;
}

Result<pdf::PageHandle> add_slip_sheet(const OutputDocument& output, float width, float height,
                                       const SlipSheet& sheet) {
  const pdf::Pdfium& engine = pdf::pdfium();
  pdf::PageHandle page(engine.call(&PdfiumApi::FPDFPage_New, output.handle(), output.page_count(),
                                   static_cast<double>(width), static_cast<double>(height)));
  if (!page) return fail(pdf::describe(PdfiumErrorKind::PageCreation));

  // Sized to the page, so a slip sheet for a small page still fits its text.
  float scale = std::clamp(std::min(width, height) / kSlipSheetWidth, 0.3f, 2.0f);
  // On US Letter the scale is 1, and (612 - 144) / (0.55 * 12) gives 70 columns. On a very narrow
  // page the margins can exceed the width; the floor of 8 keeps a negative value out of the
  // unsigned conversion.
  float margin = 72 * scale;
  float body = 12 * scale;
  float heading = 22 * scale;
  auto columns = static_cast<std::size_t>(
      std::max((width - 2 * margin) / (kAverageCharacterWidth * body), 8.0f));

  float baseline = height - height / 3;
  if (auto placed =
          place_line(output, page.get(), sheet.heading, output.bold(), heading, margin, baseline);
      !placed) {
    return fail(placed.error());
  }
  baseline -= heading * kLineSpacing;
  for (const std::string& text : sheet.lines) {
    for (const std::string& line : wrap_text(valid_utf8(text), columns)) {
      // Lowered before placing, so each line starts below the previous one. On US Letter the
      // heading sits at 528, the first line at 480.4, and 25 lines fit above the margin at 72.
      baseline -= body * kLineSpacing;
      // Text that would run into the bottom margin, where the stamp goes, is left off.
      if (baseline < margin) return page;
      if (auto placed =
              place_line(output, page.get(), line, output.regular(), body, margin, baseline);
          !placed) {
        return fail(placed.error());
      }
    }
  }
  return page;
}

}  // namespace qm::produce
