#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "produce/job.h"
#include "produce/reasons.h"
#include "util/result.h"

// What a production leaves out and what stands in its place: a withheld
// document becomes one slip sheet, a page withheld in full a page saying
// so, and both keep their Bates numbers so the numbering has no gap.
namespace qm::produce {

// The most characters a withholding's or a log's description may hold.
inline constexpr std::size_t kWithholdingTextLimit = 2000;

// Checks what the job withholds and how its documents are grouped, before
// anything is read: every reason code is built in or one of the job's own,
// no page is withheld twice, texts hold no NUL and fit their limits, and
// the members of a family stand next to each other. The error names the
// document, e.g. "memo.pdf: the reason code \"XY\" is neither built in nor
// one of your own codes".
Result<void> check_withholding(const Job& job);

// The checks of check_withholding that one document can pass on its own,
// whatever its codes: a review keeps codes the user has since removed, and
// the production refuses them naming the document.
Result<void> check_withholding_texts(const JobDoc& doc);

// Checks, once the pages are counted, that every page withheld in full is a
// page of its document: "memo.pdf: page 9 is withheld in full, but the
// document has 4 pages".
Result<void> check_withheld_pages(const JobDoc& doc, int source_pages);

// The pages a document takes in the production: one slip sheet when it is
// withheld, otherwise one for each of its pages.
int produced_pages(const JobDoc& doc, int source_pages);

// The name of the slip sheet of the withheld document at `index` (zero-based)
// when files are not named by Bates numbers: "Withheld document 2".
std::string withheld_document_name(std::size_t index);

// The page withheld in full at `index`, or nothing.
const WithheldPage* withheld_page(const JobDoc& doc, int index);

// The reason of a code the job's checks have accepted; a code unknown here
// (which check_withholding refuses) reads as itself without a description.
Reason reason_of(const Job& job, std::string_view code);

// Whether the document appears on the privilege log: it is withheld, has a
// page withheld in full, or carries a redaction with a privilege code.
bool on_privilege_log(const Job& job, const JobDoc& doc);

}  // namespace qm::produce
