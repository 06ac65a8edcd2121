#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "util/json.h"
#include "util/result.h"

namespace qm::pdf {

struct PageSize {
  float w = 0;
  float h = 0;
};

struct DocInfo {
  std::string path;
  std::string name;
  std::uint64_t bytes = 0;
  std::string sha256;  // fingerprint of the bytes the pages were read from
  std::vector<PageSize> pages;
  bool scanned = false;
};

// Fingerprints the file's bytes and reads every page's size and whether it
// has a text layer (a scan has none). Stops at the first page that cannot
// be loaded.
Result<DocInfo> doc_info(const std::string& path);

Json to_json(const DocInfo& info);

// What sharing work on a document out needs, found without loading every
// page: the page count the document states, and whether no page has a
// text layer (pages are tested up to the first that has one).
struct DocShape {
  int pages = 0;
  bool scanned = false;
};

Result<DocShape> doc_shape(const std::string& path);

}  // namespace qm::pdf
