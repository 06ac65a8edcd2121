#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "review/document_check.h"
#include "review/review_file.h"
#include "util/json.h"

namespace qm::review {

// A review read back for the page: document paths absolute, and each
// document checked against the fingerprint the review keeps for it.
struct LoadedReview {
  std::filesystem::path file;  // read from; saves now go there
  std::string saved;
  Review review;
  std::vector<DocumentCheck> checks;  // one per document, in order
};

// Resolves the stored paths against `file` and checks every document's
// bytes, one after another; this reads every byte of every document. Two
// stored paths that name the same place ("a.pdf" and "/matter/a.pdf")
// refuse the review, as the same path twice does.
Result<LoadedReview> loaded_from(const std::filesystem::path& file, SavedReview saved);

// load_review's answer:
//   {"path": the review file,
//    "saved": "2026-12-14T16:02:05.123Z",
//    "summary": {"documents": n, "pages": n, "redactions": n},
//    "review": REVIEW}
// where every DOCUMENT of REVIEW (see review_record.h) also carries
// "name" (the file's name) and "status" ("ok", "changed", "missing" or
// "unreadable"), and an unreadable one "problem" (why). "redactions"
// counts the marks switched on. save_review ignores the added members, so
// the review can be sent back as it came.
Json to_json(const LoadedReview& loaded);

}  // namespace qm::review
