#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "produce/job.h"
#include "state/records.h"

// What a production says of what it withheld and why: the privilege log,
// its summary of documents and pages by reason code, and the words the
// production log gives a document that was not produced whole.
namespace qm::produce {

inline constexpr const char* kPrivilegeLogTitle = "Privilege log";
inline constexpr const char* kPrivilegeLogHeader =
    "Entry,Bates Begin,Bates End,Date,Author,Recipients,Document Type,Privilege Code,"
    "Description,Treatment\n";

// One document of the production as the logs see it.
struct LoggedDocument {
  const JobDoc& doc;
  int source_pages = 0;
  std::uint64_t first_number = 0;  // of its first produced page
  const state::OutFile& file;
  // From the source's own information, where the user filled in nothing.
  std::string author{};
  std::string date{};
};

// Whether the production needs a privilege log: it withholds a document
// or a page, or redacts with a privilege code.
bool needs_privilege_log(const Job& job);

// The whole privilege log: its header, then one row per withheld document,
// per document with redactions under a privilege code, and per page
// withheld in full, in production order, numbered from 1.
std::string privilege_log(const Job& job, std::span<const LoggedDocument> documents);

// The production log's words for a document not produced whole, or "".
std::string withheld_note(const Job& job, const JobDoc& doc, int source_pages);

// What the production produced, redacted and withheld, by reason code.
state::Summary production_summary(const Job& job, std::span<const int> source_pages);

// The summary as lines the production log ends with: a blank line, then
// one row per count and one per reason code.
std::string summary_rows(const state::Summary& summary);

}  // namespace qm::produce
