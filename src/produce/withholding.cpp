/*
 * Validates what a job withholds and answers questions about it, such as how many pages a document
 * takes and whether it belongs on the privilege log. The checks stop at the first problem and
 * return an error that begins with the document's name when a document is at fault.
 * check_withholding and check_withholding_texts share check_doc, the second passing no job so that
 * codes go unchecked. check_withheld_pages stands apart because it needs the source's page count.
 */
#include "produce/withholding.h"

#include <algorithm>
#include <map>
#include <set>

#include "util/error.h"
#include "util/json.h"
#include "util/path_name.h"
#include "util/unicode.h"

namespace qm::produce {
namespace {

std::string name_of(const JobDoc& doc) {
  return valid_utf8(final_component(doc.path));
}

// Written as a JSON string, so a quotation mark or line break inside a user's code is escaped in
// the message.
std::string quoted(std::string_view text) {
  return to_compact(Json(valid_utf8(text)));
}

Result<void> check_text(const JobDoc& doc, std::string_view what, std::string_view text) {
  if (text.find('\0') != std::string_view::npos) {
    return fail(name_of(doc) + ": the " + std::string(what) + " contains a NUL character");
  }
  // The limit counts characters, not bytes, and a text of exactly 2000 passes.
  if (character_count(text) > kWithholdingTextLimit) {
    return fail(name_of(doc) + ": the " + std::string(what) + " is longer than " +
                std::to_string(kWithholdingTextLimit) + " characters");
  }
  return {};
}

Result<void> check_code(const Job& job, const JobDoc& doc, std::string_view code,
                        std::string_view where) {
  // The lookup comes first, so a blank code gets its own message only when it matches no reason.
  if (find_reason(job.reason_codes, code)) return {};
  if (is_blank(code)) return fail(name_of(doc) + ": " + std::string(where) + " has no reason code");
  return fail(name_of(doc) + ": the reason code " + quoted(code) + " of " + std::string(where) +
              " is neither built in nor one of your own codes");
}

// With a job, every code must be one it knows; without one, any code passes.
Result<void> check_doc(const JobDoc& doc, const Job* job) {
  auto code = [&](std::string_view value, std::string_view where) -> Result<void> {
    if (job == nullptr) return Result<void>{};
    return check_code(*job, doc, value, where);
  };
  if (doc.withhold) {
    QM_TRY(code(doc.withhold->code, "the withheld document"));
    QM_TRY(check_text(doc, "withholding's description", doc.withhold->description));
  }
  std::set<std::uint16_t> pages;
  for (const WithheldPage& page : doc.withheld_pages) {
    std::string where = "page " + std::to_string(page.page + 1);
    // The insert reports false when the page is already in the set, so the second entry for a page
    // fails even if its code and description are the same.
    if (!pages.insert(page.page).second) {
      return fail(name_of(doc) + ": " + where + " is withheld twice");
    }
    QM_TRY(code(page.code, where));
    QM_TRY(check_text(doc, "description of " + where, page.description));
  }
  const std::pair<std::string_view, const std::string*> log[] = {
      {"log date", &doc.log.date},
      {"log author", &doc.log.author},
      {"log recipients", &doc.log.recipients},
      {"log document type", &doc.log.type},
      {"log description", &doc.log.description},
      {"family", &doc.family}};
  for (const auto& [what, text] : log) QM_TRY(check_text(doc, what, *text));
  return {};
}

// A family's members stand together: once another document comes between
// them, the family is broken.
Result<void> check_families(const Job& job) {
  // The keys are views into the job's own strings, which stay unchanged while the map lives.
  std::map<std::string_view, std::size_t> last_member;
  for (std::size_t at = 0; at < job.docs.size(); ++at) {
    const std::string& family = job.docs[at].family;
    if (family.empty()) continue;
    auto found = last_member.find(family);
    // With families A, A, B, A the last document is at 3 while A was last seen at 1; 1 + 1 is not
    // 3, so it fails. Documents without a family are skipped above but still take a position, so
    // one of them between two members breaks the family too.
    if (found != last_member.end() && found->second + 1 != at) {
      return fail(name_of(job.docs[at]) + ": it belongs to the family of " +
                  name_of(job.docs[found->second]) +
                  ", but other documents stand between them; put a family's documents one "
                  "after another, the parent first");
    }
    last_member[family] = at;
  }
  return {};
}

}  // namespace

Result<void> check_withholding(const Job& job) {
  // The job's own reasons are checked before the documents, whose codes are looked up among them.
  QM_TRY(check_own_reasons(job.reason_codes));
  for (const JobDoc& doc : job.docs) QM_TRY(check_doc(doc, &job));
  return check_families(job);
}

Result<void> check_withholding_texts(const JobDoc& doc) {
  return check_doc(doc, nullptr);
}

Result<void> check_withheld_pages(const JobDoc& doc, int source_pages) {
  for (const WithheldPage& page : doc.withheld_pages) {
    // Page indexes start at zero: of 4 pages, index 3 is the last that passes, and index 4 is
    // reported as page 5.
    if (page.page < source_pages) continue;
    return fail(name_of(doc) + ": page " + std::to_string(page.page + 1) +
                " is withheld in full, but the document has " + std::to_string(source_pages) +
                (source_pages == 1 ? " page" : " pages"));
  }
  return {};
}

int produced_pages(const JobDoc& doc, int source_pages) {
  return doc.withhold ? 1 : source_pages;
}

std::string withheld_document_name(std::size_t index) {
  return "Withheld document " + std::to_string(index + 1);
}

// The pointer leads into the document's own list, so it holds only while that list lives and is
// not changed.
const WithheldPage* withheld_page(const JobDoc& doc, int index) {
  for (const WithheldPage& page : doc.withheld_pages) {
    if (page.page == index) return &page;
  }
  return nullptr;
}

Reason reason_of(const Job& job, std::string_view code) {
  auto found = find_reason(job.reason_codes, code);
  return found ? std::move(*found) : Reason{std::string(code), {}, false};
}

// A withheld document or page counts whatever its code. A redaction counts only when its label is
// a known code marked as privilege; a label that matches no code does not.
bool on_privilege_log(const Job& job, const JobDoc& doc) {
  if (doc.withhold || !doc.withheld_pages.empty()) return true;
  return std::ranges::any_of(doc.redactions, [&](const Redaction& redaction) {
    auto reason = find_reason(job.reason_codes, redaction.label);
    return reason && reason->privilege;
  });
}

}  // namespace qm::produce
