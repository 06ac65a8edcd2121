#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ocr/ocr.h"
#include "pdf/document.h"
#include "pdf/hidden_text.h"
#include "pdf/page_text.h"
#include "pdf/printed_page.h"
#include "pdf/source_file.h"
#include "pdf/words.h"
#include "util/result.h"

// Page text for everything that reads a document's pages: a page's text
// layer, or, for a page without characters, its reading by the recogniser,
// so detection, search terms and word marks work on scans as they do on
// born-digital pages.
namespace qm::ocr {

enum class ScannedPages { Skip, Read };

// How pages without a text layer are treated; the caller's settings.
struct ReadingChoice {
  ScannedPages scanned = ScannedPages::Read;
  std::string language{kDefaultLanguage};
};

enum class TextSource { TextLayer, Recognizer };

// A page's text as the produced page will show it: its own text, or its
// reading, and the text its printed form fields and annotations draw.
struct PageReading {
  pdf::PageText text;
  TextSource source = TextSource::TextLayer;
  // The page flattened for print, when it has annotations: the text's boxes
  // and indexes are of this page, less a reading's part.
  std::optional<pdf::PrintedPage> printed;
  // When the text layer holds text the page does not show (see
  // pdf::page_ink): the whole layer and which of its characters are
  // hidden; `text` then holds only the rest. For a page printed as a copy,
  // which leaves out what its source hides, the source page's own text
  // and what of it is hidden. Empty otherwise.
  pdf::PageText whole;
  std::vector<bool> hidden;
};

// Splits a text layer into what the page (loaded, as shown) shows and what
// it hides, as PageReading holds them.
Result<void> set_aside_hidden_text(pdf::FPDF_PAGE shown, PageReading& reading);
// Notes what the source of a printed copy hides, as PageReading holds it;
// the reading's text, the copy's, is left as it is.
Result<void> note_hidden_text_of(const pdf::Page& source, PageReading& reading);

// A document opened for reading its pages' text. The file's fingerprint,
// which keys the reading cache, is taken only when a page has to be read,
// from the same open file the engine reads, so a reading is never filed
// under the bytes of a file that replaced it meanwhile.
class DocumentReader {
 public:
  // Opens the file. A language that cannot name a model is refused here,
  // before any page is read; whether the model is installed is known when
  // the first page needs it.
  static Result<DocumentReader> open(const std::string& path, ReadingChoice choice);

  const pdf::Document& document() const { return document_; }

  // Whether page `page` (loaded from this document at `index`) is one the
  // recogniser would read: it has no characters and scans are read.
  Result<bool> will_read(const pdf::Page& page) const;

  // The page's text: its text layer, or its reading when will_read (taken
  // from the cache when there, stored there when new), with the text that
  // printing draws from its form fields and annotations (see PrintedPage).
  Result<PageReading> page_text(const pdf::Page& page, int index);

 private:
  DocumentReader(pdf::Document document, pdf::UniqueFd fingerprint_source, ReadingChoice choice)
      : document_(std::move(document)),
        fingerprint_source_(std::move(fingerprint_source)),
        choice_(std::move(choice)) {}

  Result<OcrOptions> reading_options();

  pdf::Document document_;
  pdf::UniqueFd fingerprint_source_;  // the document's own open file, shared
  ReadingChoice choice_;
  std::optional<std::string> sha256_;
};

// A scan's reading joined with the text its printed fields and annotations
// draw (`printed`, the text of its printed copy). The recogniser reads
// those values from the picture as well, less exactly: its words that lie
// on a printed word are left out, so each value is found once, as printed.
pdf::PageText join_printed_text(pdf::PageText reading, const pdf::PageText& printed);
// The reading without its words that lie on a printed word: the part of it
// that only the picture shows.
pdf::PageText without_printed_words(pdf::PageText reading, const pdf::PageText& printed);

// Told after each page the recogniser read (or found in the cache): `read`
// of the `total` pages this request has to read, counted from 1.
struct ReadingProgress {
  int read = 0;
  int total = 0;
  int page = 0;  // the page just read, counted from 0
};
using OnPageRead = std::function<void(const ReadingProgress&)>;

// The words of page `index` in text order with their rectangles, read by
// the recogniser when the page has no text layer and the choice allows it.
Result<std::vector<pdf::Word>> page_words(const std::string& path, std::uint16_t index,
                                          const ReadingChoice& choice,
                                          const OnPageRead& on_page_read = {});

}  // namespace qm::ocr
