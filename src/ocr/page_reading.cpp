/*
 * Builds the text of a page as it will be produced, and has the page recognised only where its own
 * text holds nothing but white space. A DocumentReader holds the document, a second descriptor on
 * the same file and the caller's choice. Its page_text prints the page, sorts out hidden text,
 * tests for a scan and recognises it, in that order, and stops at the first error. page_words
 * takes one page through the same steps.
 */
#include "ocr/page_reading.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>

#include "ocr/language.h"
#include "pdf/pdfium.h"
#include "util/os_error.h"
#include "util/unicode.h"

namespace qm::ocr {

Result<DocumentReader> DocumentReader::open(const std::string& path, ReadingChoice choice) {
  if (auto checked = check_language(choice.language); !checked) return fail(checked.error());
  pdf::pdfium();  // before any file is touched, as Document::open does
  auto file = pdf::open_source_file(path);
  if (!file) return fail(file.error());
  // Both descriptors share one open file; each reads at explicit offsets.
  pdf::UniqueFd fingerprint_source(::fcntl(file->get(), F_DUPFD_CLOEXEC, 0));
  if (fingerprint_source.get() < 0) {
    return fail(pdf::open_failure_message(os_error_text(errno)));
  }
  // The descriptor moves into the document here, so the duplicate has to be taken before this
  // call.
  auto document = pdf::Document::open_file(std::move(*file));
  if (!document) return fail(document.error());
  return DocumentReader(std::move(*document), std::move(fingerprint_source), std::move(choice));
}

Result<bool> DocumentReader::will_read(const pdf::Page& page) const {
  if (choice_.scanned == ScannedPages::Skip) return false;
  return page_needs_ocr(page);
}

Result<OcrOptions> DocumentReader::reading_options() {
  // A failed fingerprint leaves sha256_ unset, so the next scanned page tries again.
  if (!sha256_) {
    auto fingerprint = pdf::fingerprint_file(fingerprint_source_.get());
    if (!fingerprint) return fail(fingerprint.error());
    sha256_ = std::move(*fingerprint);
  }
  OcrOptions options;
  options.language = choice_.language;
  options.file_sha256 = *sha256_;
  return options;
}

Result<PageReading> DocumentReader::page_text(const pdf::Page& page, int index) {
  auto printed = pdf::PrintedPage::of(page, index);
  if (!printed) return fail(printed.error());
  auto shown = pdf::page_text(pdf::shown(page, *printed));
  if (!shown) return fail(shown.error());
  PageReading reading{std::move(*shown), TextSource::TextLayer, std::move(*printed), {}, {}};
  // This has to come before the scan test: without a printed copy it takes hidden characters out
  // of reading.text, so a page whose text layer is wholly hidden also goes to the recogniser.
  if (auto split = reading.printed ? note_hidden_text_of(page, reading)
                                   : set_aside_hidden_text(page.handle(), reading);
      !split) {
    return fail(split.error());
  }
  if (choice_.scanned == ScannedPages::Skip) return reading;
  // Whether the page is a scan depends on its own text: the values its
  // fields print do not make its picture readable.
  Result<bool> scan =
      reading.printed ? page_needs_ocr(page) : Result<bool>(needs_ocr(reading.text));
  if (!scan) return fail(scan.error());
  if (!*scan) return reading;

  auto options = reading_options();
  if (!options) return fail(options.error());
  auto read = ocr_page_text(document_, index, *options);
  if (!read) return fail(read.error());
  reading.text = join_printed_text(std::move(*read), reading.text);
  reading.source = TextSource::Recognizer;
  return reading;
}

Result<void> note_hidden_text_of(const pdf::Page& source, PageReading& reading) {
  auto own = pdf::page_text(source);
  if (!own) return fail(own.error());
  auto ink = pdf::page_ink(source.handle(), *own);
  if (!ink) return fail(ink.error());
  if (!ink->any_hidden()) return {};
  reading.whole = std::move(*own);
  reading.hidden = std::move(ink->hidden);
  return {};
}

Result<void> set_aside_hidden_text(pdf::FPDF_PAGE shown, PageReading& reading) {
  auto ink = pdf::page_ink(shown, reading.text);
  if (!ink) return fail(ink.error());
  if (!ink->any_hidden()) return {};
  std::vector<bool> visible(ink->hidden.size());
  for (std::size_t i = 0; i < visible.size(); ++i) visible[i] = !ink->hidden[i];
  // The full text moves to whole first because selected_chars picks from it; hidden flags 0, 1, 0
  // become visible 1, 0, 1 and keep the first and third characters.
  reading.whole = std::move(reading.text);
  reading.text = pdf::selected_chars(reading.whole, visible);
  reading.hidden = std::move(ink->hidden);
  return {};
}

pdf::PageText join_printed_text(pdf::PageText reading, const pdf::PageText& printed) {
  pdf::PageText joined = without_printed_words(std::move(reading), printed);
  pdf::append_text(joined, printed);
  return joined;
}

pdf::PageText without_printed_words(pdf::PageText reading, const pdf::PageText& printed) {
  if (printed.chars.empty()) return reading;
  std::vector<pdf::Word> printed_words = pdf::split_words(printed);
  // A word counts as printed when the centre of its box lies in a printed word's rectangle, edges
  // included: a box at x 0.10 with width 0.20 is tested at x 0.20. An overlap that misses the
  // centre does not remove the word.
  auto on_printed = [&](const pdf::Rect& r) {
    float x = r.x + r.w / 2, y = r.y + r.h / 2;
    return std::ranges::any_of(printed_words, [&](const pdf::Word& word) {
      const pdf::Rect& p = word.rect;
      return x >= p.x && x <= p.x + p.w && y >= p.y && y <= p.y + p.h;
    });
  };
  // Each recognised word is kept or left out whole, with the white space
  // before it.
  pdf::PageText kept;
  std::size_t word_start = 0;  // position in reading.chars
  auto flush = [&](std::size_t end) {
    if (word_start == end) return;
    auto first = reading.chars.begin() + static_cast<std::ptrdiff_t>(word_start);
    auto last = reading.chars.begin() + static_cast<std::ptrdiff_t>(end);
    std::optional<pdf::Rect> rect;
    for (auto c = first; c != last; ++c) {
      if (c->has_box) rect = rect ? pdf::unite(*rect, c->box) : c->box;
    }
    // Characters without a box cannot be placed, so a word made only of them is kept.
    bool keep = !rect || !on_printed(*rect);
    if (keep) {
      for (auto c = first; c != last; ++c) {
        // A character's bytes run to the next character's offset, or to the end of the text for
        // the last one: offsets 3 and 5 copy two bytes. The new offset is taken before the append,
        // so it points at the bytes about to be added.
        std::size_t to = c + 1 != reading.chars.end() ? (c + 1)->offset : reading.text.size();
        pdf::TextChar moved = *c;
        moved.offset = kept.text.size();
        kept.text.append(reading.text, c->offset, to - c->offset);
        kept.chars.push_back(moved);
      }
    }
    word_start = end;
  };
  for (std::size_t i = 0; i < reading.chars.size(); ++i) {
    std::size_t at = reading.chars[i].offset;
    bool space = is_white_space(next_code_point(reading.text, at));
    // A word begins at the white space before it.
    if (space && i > 0) {
      // Only the first white space after a word closes it, so a run of spaces stays with the word
      // that follows: "ab  cd" splits into "ab" and "  cd".
      std::size_t prev = reading.chars[i - 1].offset;
      if (!is_white_space(next_code_point(reading.text, prev))) flush(i);
    }
  }
  flush(reading.chars.size());
  return kept;
}

Result<std::vector<pdf::Word>> page_words(const std::string& path, std::uint16_t index,
                                          const ReadingChoice& choice,
                                          const OnPageRead& on_page_read) {
  auto reader = DocumentReader::open(path, choice);
  if (!reader) return fail(reader.error());
  auto page = reader->document().load_page(index);
  if (!page) return fail(page.error());
  auto reading = reader->page_text(*page, index);
  if (!reading) return fail(reading.error());
  // A reading from the cache is reported as well, since its source is the same; an empty callback
  // is skipped.
  if (reading->source == TextSource::Recognizer && on_page_read) on_page_read({1, 1, index});
  return pdf::split_words(reading->text);
}

}  // namespace qm::ocr
