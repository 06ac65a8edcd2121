/*
 * Turns a job's withholdings and redactions into the privilege log, the production log's notes and
 * the summary counts. Withholding a whole document takes precedence throughout: its pages and
 * redactions are then not looked at one by one. Otherwise pages withheld in full and redactions
 * are handled separately, and a redaction counts only on a page that exists and is not itself
 * withheld. Codes are gathered in the order first met, so the same job gives the same text each
 * time.
 */
#include "produce/privilege_log.h"

#include <algorithm>
#include <set>

#include "produce/logs.h"
#include "produce/naming.h"
#include "produce/withholding.h"

namespace qm::produce {
namespace {

// Only an empty string falls back; nested calls give an order of preference.
std::string or_else(const std::string& chosen, const std::string& fallback) {
  return chosen.empty() ? fallback : chosen;
}

// The privilege codes of the document's redactions on pages it produces,
// each once, in the order first used.
std::vector<std::string> privilege_codes(const Job& job, const JobDoc& doc, int source_pages) {
  std::vector<std::string> codes;
  for (const Redaction& redaction : doc.redactions) {
    // Page indexes start at zero, so in a 10-page source index 9 is the last that counts. A page
    // withheld in full gets a row of its own instead.
    if (redaction.page >= source_pages || withheld_page(doc, redaction.page)) continue;
    auto reason = find_reason(job.reason_codes, redaction.label);
    // A label that matches no reason code, or one not marked as privilege, adds nothing to the
    // log.
    if (!reason || !reason->privilege) continue;
    if (std::ranges::find(codes, reason->code) == codes.end()) codes.push_back(reason->code);
  }
  return codes;
}

// The separator goes in only once there is text before it, so "A" and "B" give "A; B" and an empty
// span gives "".
std::string joined(std::span<const std::string> texts, std::string_view between) {
  std::string out;
  for (const std::string& text : texts) {
    if (!out.empty()) out += between;
    out += text;
  }
  return out;
}

// Whether the redaction ends up on a produced page, so that the summary leaves out those on
// missing or withheld pages.
bool applied(const JobDoc& doc, const Redaction& redaction, int source_pages) {
  return !doc.withhold && redaction.page < source_pages && !withheld_page(doc, redaction.page);
}

// Finds the code's counts or adds a zeroed entry at the end, which keeps first-use order. Another
// call may grow the list, so finish with the returned reference before asking for a different
// code.
state::CodeCount& count_of(state::Summary& summary, const std::string& code) {
  auto found = std::ranges::find(summary.codes, code, &state::CodeCount::code);
  if (found != summary.codes.end()) return *found;
  summary.codes.push_back({code});
  return summary.codes.back();
}

}  // namespace

bool needs_privilege_log(const Job& job) {
  return std::ranges::any_of(job.docs,
                             [&](const JobDoc& doc) { return on_privilege_log(job, doc); });
}

std::string privilege_log(const Job& job, std::span<const LoggedDocument> documents) {
  std::string log = kPrivilegeLogHeader;
  int entry = 0;
  // Numbers entries as they are written, so they run on without gaps across documents. The user's
  // date and author win over those read from the source.
  auto row = [&](const LoggedDocument& logged, const std::string& first, const std::string& last,
                 const std::string& code, const std::string& description,
                 const std::string& treatment) {
    const LogDetails& details = logged.doc.log;
    // The ten fields must stay in the order of the columns in kPrivilegeLogHeader.
    const std::string fields[] = {std::to_string(++entry),
                                  first,
                                  last,
                                  or_else(details.date, logged.date),
                                  or_else(details.author, logged.author),
                                  details.recipients,
                                  details.type,
                                  code,
                                  description,
                                  treatment};
    log += csv_row(fields);
  };
  for (const LoggedDocument& logged : documents) {
    const JobDoc& doc = logged.doc;
    if (doc.withhold) {
      Reason reason = reason_of(job, doc.withhold->code);
      // The description prefers the user's log entry, then the withholding's own words, then the
      // reason code's standard text.
      row(logged, logged.file.first, logged.file.last, reason.code,
          or_else(doc.log.description, or_else(doc.withhold->description, reason.description)),
          "Withheld");
      continue;
    }
    // One row covers all the document's privilege redactions, with its codes joined. Rows for
    // withheld pages can still follow it.
    if (auto codes = privilege_codes(job, doc, logged.source_pages); !codes.empty()) {
      std::vector<std::string> descriptions;
      for (const std::string& code : codes)
        descriptions.push_back(reason_of(job, code).description);
      row(logged, logged.file.first, logged.file.last, joined(codes, "; "),
          or_else(doc.log.description, joined(descriptions, "; ")), "Redacted");
    }
    std::vector<const WithheldPage*> pages;
    for (const WithheldPage& page : doc.withheld_pages) pages.push_back(&page);
    // The job may list withheld pages in any order; sorting pointers puts the rows in page order
    // and leaves the job untouched.
    std::ranges::sort(pages, {}, &WithheldPage::page);
    for (const WithheldPage* page : pages) {
      Reason reason = reason_of(job, page->code);
      // A withheld page keeps its place in the numbering through its slip sheet, so page index 2
      // of a document starting at 100 is labelled with number 102.
      std::string label =
          bates_label(job.bates, logged.first_number + static_cast<std::uint64_t>(page->page));
      // Here the page's own description comes first, as the document's log description is shared
      // by all its rows.
      row(logged, label, label, reason.code,
          or_else(page->description, or_else(doc.log.description, reason.description)),
          "Withheld page");
    }
  }
  return log;
}

std::string withheld_note(const Job& job, const JobDoc& doc, int source_pages) {
  if (doc.withhold) {
    return "Document withheld (" + reason_of(job, doc.withhold->code).code + "), " +
           std::to_string(source_pages) + (source_pages == 1 ? " page" : " pages");
  }
  if (doc.withheld_pages.empty()) return "";
  std::vector<std::string> codes;
  // Each code is named once but every page is counted: codes A, B, A give "3 pages withheld in
  // full (A; B)".
  for (const WithheldPage& page : doc.withheld_pages) {
    if (std::ranges::find(codes, page.code) == codes.end()) codes.push_back(page.code);
  }
  std::size_t count = doc.withheld_pages.size();
  return std::to_string(count) + (count == 1 ? " page" : " pages") + " withheld in full (" +
         joined(codes, "; ") + ")";
}

state::Summary production_summary(const Job& job, std::span<const int> source_pages) {
  state::Summary summary;
  // Source page counts are matched to documents by position; documents beyond the shorter list are
  // left out.
  for (std::size_t at = 0; at < job.docs.size() && at < source_pages.size(); ++at) {
    const JobDoc& doc = job.docs[at];
    int pages = source_pages[at];
    summary.documents += 1;
    summary.pages += static_cast<std::uint32_t>(produced_pages(doc, pages));
    if (doc.withhold) {
      summary.withheld_documents += 1;
      // Withheld pages are counted from the source, while the produced total above takes what
      // produced_pages gives for the document.
      summary.withheld_pages += static_cast<std::uint32_t>(pages);
      summary.slip_sheets += 1;
      state::CodeCount& count = count_of(summary, doc.withhold->code);
      count.withheld_documents += 1;
      count.withheld_pages += static_cast<std::uint32_t>(pages);
      continue;
    }
    for (const WithheldPage& page : doc.withheld_pages) {
      summary.withheld_pages += 1;
      summary.slip_sheets += 1;
      count_of(summary, page.code).withheld_pages += 1;
    }
    // A set, so that a page with several redactions counts once: redactions on pages 1, 1 and 4
    // add three redactions but two redacted pages.
    std::set<int> redacted_pages;
    for (const Redaction& redaction : doc.redactions) {
      if (!applied(doc, redaction, pages)) continue;
      summary.redactions += 1;
      redacted_pages.insert(redaction.page);
      // Redactions without a label share one "Redacted" line, so the per-code counts still add up
      // to the total.
      count_of(summary, redaction.label.empty() ? "Redacted" : redaction.label).redactions += 1;
    }
    summary.redacted_pages += static_cast<std::uint32_t>(redacted_pages.size());
    if (!redacted_pages.empty()) summary.redacted_documents += 1;
  }
  return summary;
}

std::string summary_rows(const state::Summary& summary) {
  std::string rows = "\n";
  auto add = [&](std::initializer_list<std::string> fields) {
    rows += csv_row(std::vector<std::string>(fields));
  };
  add({"Summary", "Documents", "Pages"});
  add({"Produced", std::to_string(summary.documents), std::to_string(summary.pages)});
  add({"Redacted", std::to_string(summary.redacted_documents),
       std::to_string(summary.redacted_pages)});
  add({"Withheld", std::to_string(summary.withheld_documents),
       std::to_string(summary.withheld_pages)});
  // Slip sheets are counted by page only, so the Documents cell stays empty.
  add({"Slip sheets", "", std::to_string(summary.slip_sheets)});
  rows += "\n";
  add({"Reason Code", "Redactions", "Documents Withheld", "Pages Withheld"});
  for (const state::CodeCount& count : summary.codes) {
    add({count.code, std::to_string(count.redactions), std::to_string(count.withheld_documents),
         std::to_string(count.withheld_pages)});
  }
  return rows;
}

}  // namespace qm::produce
