#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "detect/names/person_names.h"
#include "detect/scan.h"
#include "pdf/page_text.h"

namespace qm::detect {

// Whether the sure names of the document make a waiting name sure.
bool made_sure(const std::vector<std::string>& words, float own, const std::set<std::string>& sure);

// What becomes of a name that waited for the rest of the document: a sure
// name once all its words belong to sure names found anywhere in it; else
// the name its own evidence made it, if that is enough to report; else
// nothing, as for a capitalised word with no evidence of its own.
std::optional<float> settled_confidence(const std::vector<std::string>& words, float own,
                                        const std::set<std::string>& sure);

enum class WaitingNames { Settle, Keep };

// The document-wide part of finding names. Pages are read one by one, and
// a surname alone two paragraphs (or two hundred pages) after the full name
// is only known to be a name once that full name has been seen, so every
// page's unsure names and unclaimed capitalised words wait here until the
// pages are done.
class DocumentNames {
 public:
  explicit DocumentNames(names::KnownNames known = {}) : known_(std::move(known)) {}

  // Appends the page's sure names to `hits` and keeps the rest waiting.
  void read_page(const pdf::PageText& text, std::uint16_t page, std::vector<Hit>& hits);

  // The waiting names that the sure names made sure, as hits; with
  // WaitingNames::Settle also those their own evidence is enough for, and
  // nothing waits any more. With Keep the others still wait, for the
  // words that other parts of the document may make sure.
  std::vector<Hit> finish(WaitingNames rest);

  const std::set<std::string>& sure_words() const { return sure_; }
  std::vector<NameEcho> take_waiting() { return std::move(waiting_); }

 private:
  names::KnownNames known_;
  std::set<std::string> sure_;
  std::vector<NameEcho> waiting_;
};

}  // namespace qm::detect
