#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "detect/names/person_names.h"
#include "detect/scan.h"
#include "pdf/page_text.h"

namespace qm::detect {

// The document-wide part of finding names. Pages are read one by one, and
// a surname alone two paragraphs (or two hundred pages) after the full name
// is only known to be a name once that full name has been seen, so every
// page's unclaimed capitalised words wait here until the pages are done.
class DocumentNames {
 public:
  explicit DocumentNames(names::KnownNames known = {}) : known_(std::move(known)) {}

  // Appends the page's name hits to `hits` and keeps its echoes.
  void read_page(const pdf::PageText& text, std::uint16_t page, std::vector<Hit>& hits);

  // Raises hits that were unsure but whose words all belong to sure names,
  // and gives the echoes of sure names as hits; the echoes of other words
  // stay, for words that other parts of the document may make sure.
  std::vector<Hit> finish(std::vector<Hit>& hits);

  const std::set<std::string>& sure_words() const { return sure_; }
  std::vector<NameEcho> take_echoes() { return std::move(echoes_); }

 private:
  struct UnsureHit {
    std::size_t index;  // into the hits given to read_page
    std::vector<std::string> words;
  };
  names::KnownNames known_;
  std::set<std::string> sure_;
  std::vector<UnsureHit> unsure_;
  std::vector<NameEcho> echoes_;
};

// The echoes among `echoes` whose words are in `sure`, as hits.
std::vector<Hit> echoed_names(const std::vector<NameEcho>& echoes,
                              const std::set<std::string>& sure);

}  // namespace qm::detect
