/*
 * Turns a review read from disk into the form handed to the page: stored paths are resolved
 * against the review file and checked for duplicates, then each document's bytes are compared with
 * its fingerprint. The JSON side pairs documents and checks by index, so both lists must keep the
 * same length and order.
 */
#include "review/loaded_review.h"

#include "review/review_paths.h"
#include "util/path_name.h"
#include "util/unicode.h"

namespace qm::review {

Result<LoadedReview> loaded_from(const std::filesystem::path& file, SavedReview saved) {
  LoadedReview loaded{
      file, std::move(saved.saved), resolved_from(std::move(saved.review), file), {}};
  // Different stored paths can become equal once resolved, so they are compared again here, before
  // any document is read through.
  if (auto distinct = check_distinct_paths(loaded.review); !distinct) {
    return fail(distinct.error());
  }
  for (const Document& document : loaded.review.documents) {
    loaded.checks.push_back(check_document(document.path, document.sha256));
  }
  return loaded;
}

Json to_json(const LoadedReview& loaded) {
  Json review = to_json(loaded.review);
  Json& documents = review["documents"];
  for (std::size_t at = 0; at < documents.size(); ++at) {
    const DocumentCheck& check = loaded.checks[at];
    documents[at]["name"] = valid_utf8(final_component(loaded.review.documents[at].path));
    documents[at]["status"] = std::string(status_name(check.status));
    if (check.status == DocumentStatus::Unreadable) documents[at]["problem"] = check.problem;
  }
  Json summary = json_object(3);
  summary["documents"] = loaded.review.documents.size();
  summary["pages"] = page_count(loaded.review);
  summary["redactions"] = redaction_count(loaded.review);

  Json out = json_object(4);
  out["path"] = valid_utf8(loaded.file.string());
  out["saved"] = loaded.saved;
  out["summary"] = std::move(summary);
  out["review"] = std::move(review);
  return out;
}

}  // namespace qm::review
