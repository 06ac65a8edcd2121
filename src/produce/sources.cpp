/*
 * Opens a job's source documents in two passes that are tied together by a hash. count_sources
 * records each document's hash and page count, and reopen_source takes such a record back and
 * accepts only bytes with the same hash. Both use one helper, which parses the bytes it has just
 * read and compared instead of going back to the file.
 */
#include "produce/sources.h"

#include <algorithm>

#include "pdf/source_file.h"

namespace qm::produce {

namespace {

// A source that cannot be read or opened, or whose bytes are no longer the
// ones reviewed or counted.
Error source_failure(ErrorKind kind, std::string message, const JobDoc& doc) {
  Error error(kind, std::move(message));
  error.path = doc.path;
  return error;
}

Outcome<pdf::Document> open_source(const JobDoc& doc, const std::optional<std::string>& sha256,
                                   std::string* counted_sha256) {
  auto source = pdf::read_source(doc.path);
  if (!source) return failure(source_failure(ErrorKind::SourceUnreadable, source.error(), doc));
  // Without a fingerprint there is nothing to compare, and the source is accepted as read.
  if (sha256 && *sha256 != source->sha256) {
    return failure(
        source_failure(ErrorKind::SourceChanged, pdf::changed_source_message(doc.path), doc));
  }
  if (counted_sha256 != nullptr) *counted_sha256 = std::move(source->sha256);
  auto document = pdf::Document::open_bytes(std::move(source->bytes));
  if (!document) return failure(source_failure(ErrorKind::SourceUnreadable, document.error(), doc));
  return document;
}

}  // namespace

Outcome<CountedSources> count_sources(const Job& job, std::stop_token stop) {
  CountedSources counted;
  for (std::size_t index = 0; index < job.docs.size(); ++index) {
    if (stop.stop_requested()) return failure(ErrorKind::Cancelled, kCancelledMessage);
    std::string sha256;
    auto document = open_source(job.docs[index], job.docs[index].sha256, &sha256);
    if (!document) {
      // open_source knows only the path; the place in the job is added here.
      document.error().doc = static_cast<std::uint32_t>(index);
      return failure(std::move(document.error()));
    }
    // A negative count becomes 0, since the unsigned cast below would turn it into a huge total.
    int pages = std::max(document->page_count(), 0);
    counted.sources.push_back({std::move(sha256), pages});
    counted.total_pages += static_cast<std::uint64_t>(pages);
  }
  return counted;
}

Outcome<pdf::Document> reopen_source(const JobDoc& doc, const CountedSource& counted) {
  return open_source(doc, counted.sha256, nullptr);
}

}  // namespace qm::produce
