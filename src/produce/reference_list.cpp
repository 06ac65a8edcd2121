/*
 * Names and creates the folder for the sealed reference list, and builds the list's text as CSV
 * rows. Each distinct redacted value gets one reference, reused wherever it recurs across the
 * job's documents, and each row ties an occurrence to its page label.
 */
#include "produce/reference_list.h"

#include <sys/stat.h>
#include <algorithm>
#include <cerrno>
#include <map>

#include "produce/logs.h"
#include "produce/naming.h"
#include "util/os_error.h"
#include "util/unicode.h"

namespace qm::produce {
namespace {

// References are zero-padded to this many digits at least.
constexpr std::size_t kReferenceDigits = 3;

std::string reference_name(std::size_t number) {
  std::string digits = std::to_string(number);
  // 7 becomes REF-007, while 1234 stays whole; the test also keeps the unsigned subtraction from
  // wrapping.
  if (digits.size() < kReferenceDigits) digits.insert(0, kReferenceDigits - digits.size(), '0');
  return "REF-" + digits;
}

// The same value however its lines broke on the page.
std::string value_key(const Redaction& redaction) {
  // The line break separates kind from value; as white space is stripped from the text, it cannot
  // come from there.
  std::string key = redaction.kind + '\n';
  for (std::size_t at = 0; at < redaction.text.size();) {
    std::size_t start = at;
    if (!is_white_space(next_code_point(redaction.text, at))) {
      key.append(redaction.text, start, at - start);
    }
  }
  return key;
}

}  // namespace

std::filesystem::path sealed_folder_for(const std::filesystem::path& production_folder) {
  std::filesystem::path folder = production_folder;
  // `+=` appends to the last name without a separator, so the folder lies beside the production
  // folder, not in it.
  folder += kSealedFolderSuffix;
  return folder;
}

Result<std::filesystem::path> create_sealed_folder(const std::filesystem::path& production_folder) {
  std::filesystem::path folder = sealed_folder_for(production_folder);
  // Owner only: the list is for the court's sealed file, not for others on
  // this computer.
  if (::mkdir(folder.c_str(), 0700) != 0) {
    return fail("Cannot create the folder for the sealed reference list " +
                valid_utf8(folder.string()) + ": " + os_error_text(errno));
  }
  return folder;
}

std::string reference_list(const Job& job, std::span<const int> pages) {
  std::string list = kReferenceListHeader;
  std::map<std::string, std::size_t> references;
  std::uint64_t first_number = job.bates.start;
  for (std::size_t doc = 0; doc < job.docs.size(); ++doc) {
    // A document without a page count is treated as having no pages: it gives no rows and uses up
    // no numbers.
    int count = doc < pages.size() ? pages[doc] : 0;
    std::vector<const Redaction*> with_values;
    for (const Redaction& redaction : job.docs[doc].redactions) {
      if (!redaction.text.empty() && redaction.page < count) with_values.push_back(&redaction);
    }
    // Pages in order, a page's redactions in job order: the redaction log's order.
    std::ranges::stable_sort(with_values, {}, &Redaction::page);
    for (const Redaction* redaction : with_values) {
      // The size is read before the insertion, so the third distinct value gets 3; a known value
      // keeps its first number.
      auto [entry, added] = references.try_emplace(value_key(*redaction), references.size() + 1);
      const std::string fields[] = {reference_name(entry->second),
                                    bates_label(job.bates, first_number + redaction->page),
                                    std::to_string(redaction->page + 1),
                                    redaction->kind,
                                    redaction->text,
                                    redaction->kept};
      list += csv_row(fields);
    }
    // Advances for documents without rows too. From 100, a document of 5 pages takes 100 to 104
    // and the next starts at 105.
    first_number += static_cast<std::uint64_t>(std::max(count, 0));
  }
  return list;
}

}  // namespace qm::produce
