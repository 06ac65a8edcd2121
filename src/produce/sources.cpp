#include "produce/sources.h"

#include <algorithm>

#include "pdf/source_file.h"

namespace qm::produce {

Result<CountedSources> count_sources(const Job& job, std::stop_token stop) {
  CountedSources counted;
  for (const JobDoc& doc : job.docs) {
    if (stop.stop_requested()) return fail(kCancelledMessage);
    auto source = pdf::read_source(doc.path);
    if (!source) return fail(source.error());
    if (doc.sha256 && *doc.sha256 != source->sha256) {
      return fail(pdf::changed_source_message(doc.path));
    }
    std::string sha256 = std::move(source->sha256);
    auto document = pdf::Document::open_bytes(std::move(source->bytes));
    if (!document) return fail(document.error());
    int pages = std::max(document->page_count(), 0);
    counted.sources.push_back({std::move(sha256), pages});
    counted.total_pages += static_cast<std::uint64_t>(pages);
  }
  return counted;
}

Result<pdf::Document> reopen_source(const JobDoc& doc, const CountedSource& counted) {
  auto source = pdf::read_source(doc.path);
  if (!source) return fail(source.error());
  if (source->sha256 != counted.sha256) return fail(pdf::changed_source_message(doc.path));
  return pdf::Document::open_bytes(std::move(source->bytes));
}

}  // namespace qm::produce
