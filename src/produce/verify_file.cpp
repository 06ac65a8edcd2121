#include <algorithm>

#include "pdf/dark_area.h"
#include "pdf/document.h"
#include "pdf/hidden_text.h"
#include "pdf/page_text.h"
#include "pdf/pdfium_error.h"
#include "pdf/render.h"
#include "pdf/source_file.h"
#include "produce/logs.h"
#include "produce/slip_sheet.h"
#include "produce/stamp_layout.h"
#include "produce/verification.h"
#include "scrub/hidden_keys.h"
#include "scrub/scrub.h"
#include "scrub/string_search.h"
#include "util/path_name.h"
#include "util/unicode.h"

namespace qm::produce {
namespace {

using pdf::PdfiumApi;

// Source strings shorter than this, in bytes, would be found by chance in
// the binary strings every file holds (its identifier).
constexpr std::size_t kMinSourceStringBytes = 3;

// The failures found, keeping the first in check order.
class Failures {
 public:
  explicit Failures(FileVerdict& verdict) : verdict_(verdict) {}
  void add(Check check, std::string what) {
    if (!verdict_.failure || check < verdict_.failure->first) {
      verdict_.failure = {check, std::move(what)};
    }
  }

 private:
  FileVerdict& verdict_;
};

std::string counted(std::uint64_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

std::string on_page(int index) {
  return "page " + std::to_string(index + 1);
}

void check_interactive_content(const pdf::Document& document, Failures& failures) {
  const pdf::Pdfium& engine = pdf::pdfium();
  if (engine.call(&PdfiumApi::FPDF_GetFormType, document.handle()) != 0) {
    failures.add(Check::InteractiveContent, "it has form fields");
  }
  if (int files = engine.call(&PdfiumApi::FPDFDoc_GetAttachmentCount, document.handle());
      files > 0) {
    failures.add(Check::InteractiveContent, "it has " + counted(static_cast<std::uint64_t>(files),
                                                                "embedded file", "embedded files"));
  }
  if (engine.call(&PdfiumApi::FPDFDoc_GetJavaScriptActionCount, document.handle()) > 0) {
    failures.add(Check::InteractiveContent, "it has JavaScript");
  }
}

// The text under the boxes, the redacted strings, and the darkness of each
// burned box leaving out the program's own text on it (its label).
void check_redacted_page(const pdf::Page& page, int index, const pdf::PageText& text,
                         const pdf::PageInk& ink, const RedactedPage& redacted,
                         FileVerdict& verdict, Failures& failures) {
  // A character counts as under a box where its ink is, too: a glyph can
  // be drawn away from the place its text is found at.
  TextFindings found = find_redacted_text(text, redacted, ink.ink);
  verdict.characters += found.characters;
  verdict.under_boxes += found.under_boxes;
  verdict.strings_found += found.strings_found.size();
  if (found.under_boxes > 0) {
    failures.add(Check::TextUnderBoxes, on_page(index) + " has " +
                                            counted(found.under_boxes, "character", "characters") +
                                            " of text under its redaction boxes");
  }
  if (!found.strings_found.empty()) {
    // The strings themselves are what was redacted: the message never shows them.
    failures.add(Check::RedactedStrings,
                 on_page(index) + " shows " +
                     counted(found.strings_found.size(), "redacted string", "redacted strings") +
                     " in its text");
  }

  std::vector<pdf::Rect> own_text;
  for (const pdf::TextChar& c : text.chars) {
    if (c.artifact && c.has_box) own_text.push_back(c.box);
  }
  auto shares = pdf::dark_shares(page, redacted.boxes, own_text);
  if (!shares) {
    failures.add(Check::Readable, on_page(index) + " cannot be rendered: " + shares.error());
    return;
  }
  for (const std::optional<double>& share : *shares) {
    if (!share) continue;  // thinner than a pixel, or off the page
    if (!verdict.darkest_box || *share < *verdict.darkest_box) verdict.darkest_box = *share;
    if (*share < kMinBurnedDarkShare) {
      failures.add(Check::DarkBoxes, on_page(index) + " has a redaction box only " +
                                         dark_percentage(*share) + " dark");
    }
  }
}

// A page that stands in for withheld content has no source text to hold
// against; it must be the slip sheet itself, so a page of the original
// produced in its place is caught.
void check_slip_sheet(const pdf::Page& page, int index, Failures& failures) {
  auto text = pdf::page_text(page.handle(), pdf::ArtifactMarks::Read);
  if (!text) {
    failures.add(Check::Readable, on_page(index) + ": its text cannot be read: " + text.error());
    return;
  }
  std::string_view shown = trim_white_space(text->text);
  if (shown.starts_with(kDocumentWithheldHeading) || shown.starts_with(kPageWithheldHeading))
    return;
  failures.add(Check::SlipSheets, on_page(index) +
                                      " is not the slip sheet that stands in for its withheld "
                                      "content");
}

void check_page_count(const pdf::Document& document, const ExpectedFile& expected,
                      FileVerdict& verdict, Failures& failures) {
  int pages = std::max(document.page_count(), 0);
  verdict.pages = static_cast<std::uint32_t>(pages);
  if (pages != expected.pages) {
    failures.add(Check::PageCount, "it has " +
                                       counted(static_cast<std::uint64_t>(pages), "page", "pages") +
                                       " where its source has " + std::to_string(expected.pages));
  }
}

// A string redacted somewhere in the file, which no page and no object may hold.
struct DocumentString {
  std::string text;
  int page = 0;  // the index of the page it was redacted on
};

std::vector<DocumentString> document_strings(const ExpectedFile& expected) {
  std::vector<DocumentString> strings;
  for (const auto& [index, page] : expected.redacted_pages) {
    for (const std::string& string : page.strings) {
      if (held_against_document(string)) strings.push_back({string, index});
    }
  }
  return strings;
}

// The strings redacted on other pages that the text of page `index` shows.
void check_other_pages_strings(const pdf::PageText& text, int index,
                               std::span<const DocumentString> strings, FileVerdict& verdict,
                               Failures& failures) {
  RedactedPage others;
  std::vector<int> from;
  for (const DocumentString& string : strings) {
    if (string.page == index) continue;
    others.strings.push_back(string.text);
    from.push_back(string.page);
  }
  if (others.strings.empty()) return;
  TextFindings found = find_redacted_text(text, others);
  if (found.strings_found.empty()) return;
  verdict.strings_found += found.strings_found.size();
  auto at = std::ranges::find(others.strings, found.strings_found.front());
  int first_page = from[static_cast<std::size_t>(at - others.strings.begin())];
  failures.add(Check::RedactedStrings,
               on_page(index) + " shows " +
                   counted(found.strings_found.size(), "string", "strings") +
                   " redacted elsewhere, the first on " + on_page(first_page));
}

// A produced page shows all the text it holds: what it hid was left out.
// The program's own text (a stamp that runs off a small page) is what the
// user asked for.
// So is what a stamp's white backing covers: the page showed it, and the
// user chose to stamp over it.
void check_hidden_text(const pdf::Page& page, const pdf::PageText& text, const pdf::PageInk& ink,
                       int index, FileVerdict& verdict, Failures& failures) {
  std::vector<pdf::Rect> backings;
  float grow_x = page.width() > 0 ? (kBackingPadding + 0.5f) / page.width() : 0;
  float grow_y = page.height() > 0 ? (kBackingPadding + 0.5f) / page.height() : 0;
  for (const pdf::TextChar& c : text.chars) {
    if (!c.artifact || !c.has_box) continue;
    backings.push_back(
        {c.box.x - grow_x, c.box.y - grow_y, c.box.w + 2 * grow_x, c.box.h + 2 * grow_y});
  }
  auto under_backing = [&](const pdf::Rect& box) {
    float x = box.x + box.w / 2;
    float y = box.y + box.h / 2;
    return std::ranges::any_of(backings, [&](const pdf::Rect& b) {
      return x >= b.x && x <= b.x + b.w && y >= b.y && y <= b.y + b.h;
    });
  };
  std::uint64_t hidden = 0;
  for (std::size_t i = 0; i < text.chars.size() && i < ink.hidden.size(); ++i) {
    const pdf::TextChar& c = text.chars[i];
    if (ink.hidden[i] && c.has_box && !c.artifact && !under_backing(c.box)) ++hidden;
  }
  if (hidden == 0) return;
  verdict.hidden_data += hidden;
  failures.add(Check::HiddenData, on_page(index) + " holds " +
                                      counted(hidden, "character", "characters") +
                                      " of text it does not show");
}

void check_pages(const pdf::Document& document, const ExpectedFile& expected, const CheckPart& part,
                 const PageChecked& page_checked, const std::stop_token& stop, FileVerdict& verdict,
                 Failures& failures) {
  int end = std::min(std::max(document.page_count(), 0), part.end);
  std::vector<DocumentString> strings = document_strings(expected);
  auto redacted = expected.redacted_pages.begin();
  for (int index = std::max(part.first, 0); index < end; ++index) {
    if (stop.stop_requested()) return;
    if (page_checked) page_checked();
    auto page = document.load_page(index);
    if (!page) {
      failures.add(Check::Readable, on_page(index) + " cannot be loaded: " + page.error());
      continue;
    }
    int annotations = pdf::pdfium().call(&PdfiumApi::FPDFPage_GetAnnotCount, page->handle());
    if (annotations > 0) {
      verdict.annotations += annotations;
      failures.add(Check::Annotations, on_page(index) + " has " +
                                           counted(static_cast<std::uint64_t>(annotations),
                                                   "annotation", "annotations"));
    }
    if (std::ranges::binary_search(expected.slip_sheets, index)) {
      check_slip_sheet(*page, index, failures);
      continue;
    }
    while (redacted != expected.redacted_pages.end() && redacted->first < index) ++redacted;
    bool is_redacted = redacted != expected.redacted_pages.end() && redacted->first == index;
    // Every page is read as an extractor reads it, and drawn where it can
    // hide text.
    auto text = pdf::page_text(page->handle(), pdf::ArtifactMarks::Read);
    if (!text) {
      failures.add(Check::Readable, on_page(index) + ": its text cannot be read: " + text.error());
      continue;
    }
    auto ink = pdf::page_ink(page->handle(), *text);
    if (!ink) {
      failures.add(Check::Readable, on_page(index) + " cannot be drawn: " + ink.error());
      continue;
    }
    // A page the reviewer left alone shows what its source showed: a string
    // redacted elsewhere that it repeats is theirs to box or to keep, but
    // nothing it does not show. A flattened page is a picture with the
    // program's own invisible words, checked against its boxes instead.
    if (!is_redacted) {
      check_hidden_text(*page, *text, *ink, index, verdict, failures);
      continue;
    }
    check_redacted_page(*page, index, *text, *ink, redacted->second, verdict, failures);
    check_other_pages_strings(*text, index, strings, verdict, failures);
  }
}

std::vector<std::string> searchable_source_strings(std::span<const std::string> strings) {
  std::vector<std::string> needles;
  for (const std::string& text : strings) {
    // Our own producer's name is ours to write, whatever the source was made with.
    if (text.size() < kMinSourceStringBytes) continue;
    if (std::string_view(scrub::kOwnProducer).find(text) != std::string_view::npos) continue;
    needles.push_back(text);
  }
  return needles;
}

// The redacted strings in the file's objects outside what its pages draw,
// decompressed: in a page's dictionary, an unused stream, metadata.
void check_objects_for_strings(std::string_view bytes, const ExpectedFile& expected,
                               FileVerdict& verdict, Failures& failures) {
  std::vector<std::string> needles;
  for (const DocumentString& string : document_strings(expected)) {
    if (std::ranges::find(needles, string.text) == needles.end()) needles.push_back(string.text);
  }
  if (needles.empty()) return;
  auto found = scrub::find_strings_anywhere(bytes, needles);
  if (!found) {
    failures.add(Check::Readable, "its objects cannot be searched: " + found.error());
    return;
  }
  if (found->empty()) return;
  verdict.strings_found += found->size();
  failures.add(Check::RedactedStrings,
               "object " + found->front().object + " holds a redacted string in its data");
}

void check_hidden_data(std::string_view bytes, const ExpectedFile& expected, FileVerdict& verdict,
                       Failures& failures) {
  auto hidden = scrub::find_hidden_data(bytes, searchable_source_strings(expected.source_strings));
  if (!hidden) {
    failures.add(Check::Readable,
                 "its objects cannot be searched for hidden data: " + hidden.error());
    return;
  }
  verdict.hidden_data = hidden->keys.size() + hidden->strings.size();
  if (!hidden->keys.empty()) {
    const scrub::Finding& first = hidden->keys.front();
    failures.add(Check::HiddenData,
                 "it still holds hidden data: " + first.what + " in object " + first.object);
  } else if (!hidden->strings.empty()) {
    failures.add(Check::HiddenData, "it still holds its source's document information in object " +
                                        hidden->strings.front().object);
  }
}

}  // namespace

FileVerdict verify_file(const ExpectedFile& expected, const PageChecked& page_checked,
                        const CheckPart& part, std::stop_token stop) {
  FileVerdict verdict;
  verdict.name = valid_utf8(final_component(expected.path.string()));
  verdict.redactions = expected.redactions;
  Failures failures(verdict);

  auto read = pdf::read_source(expected.path.string());
  if (!read) {
    failures.add(Check::Readable, "it cannot be read back: " + read.error());
    return verdict;
  }
  verdict.sha256_matches = read->sha256 == expected.sha256;
  if (!verdict.sha256_matches) {
    failures.add(Check::Fingerprint, "its SHA-256 on the disk differs from the production log's");
  }
  if (part.whole_file) {
    check_hidden_data(read->bytes, expected, verdict, failures);
    check_objects_for_strings(read->bytes, expected, verdict, failures);
  }

  auto document = pdf::Document::open_bytes(std::move(read->bytes));
  if (!document) {
    failures.add(Check::Readable, "it cannot be opened: " + document.error());
    return verdict;
  }
  if (part.whole_file) {
    check_interactive_content(*document, failures);
    check_page_count(*document, expected, verdict, failures);
  }
  check_pages(*document, expected, part, page_checked, stop, verdict, failures);
  return verdict;
}

}  // namespace qm::produce
