#include "ocr/page_reading.h"

#include <fcntl.h>

#include <cerrno>

#include "ocr/language.h"
#include "pdf/engine.h"
#include "util/os_error.h"

namespace qm::ocr {

Result<DocumentReader> DocumentReader::open(const std::string& path, ReadingChoice choice) {
  if (auto checked = check_language(choice.language); !checked) return fail(checked.error());
  pdf::engine();  // before any file is touched, as Document::open does
  auto file = pdf::open_source_file(path);
  if (!file) return fail(file.error());
  // Both descriptors share one open file; each reads at explicit offsets.
  pdf::UniqueFd fingerprint_source(::fcntl(file->get(), F_DUPFD_CLOEXEC, 0));
  if (fingerprint_source.get() < 0) {
    return fail(pdf::open_failure_message(os_error_text(errno)));
  }
  auto document = pdf::Document::open_file(std::move(*file));
  if (!document) return fail(document.error());
  return DocumentReader(std::move(*document), std::move(fingerprint_source), std::move(choice));
}

Result<bool> DocumentReader::will_read(const pdf::Page& page) const {
  if (choice_.scanned == ScannedPages::Skip) return false;
  return page_needs_ocr(page);
}

Result<OcrOptions> DocumentReader::reading_options() {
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
  auto layer = pdf::page_text(page);
  if (!layer) return fail(layer.error());
  if (choice_.scanned == ScannedPages::Skip || !needs_ocr(*layer)) {
    return PageReading{std::move(*layer), TextSource::TextLayer};
  }
  auto options = reading_options();
  if (!options) return fail(options.error());
  auto read = ocr_page_text(document_, index, *options);
  if (!read) return fail(read.error());
  return PageReading{std::move(*read), TextSource::Recognizer};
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
  if (reading->source == TextSource::Recognizer && on_page_read) on_page_read({1, 1, index});
  return pdf::split_words(reading->text);
}

}  // namespace qm::ocr
