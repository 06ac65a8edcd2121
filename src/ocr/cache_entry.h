#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "ocr/recognized_page.h"

namespace qm::ocr {

// What a cached reading depends on: the file's bytes, the page, the
// resolution it was read at, the model and the recogniser's version.
struct CacheKey {
  std::string file_sha256;  // 64 lower-case hexadecimal digits
  int page = 0;
  int dpi = 0;
  std::string language;
  std::string recognizer_version;

  bool operator==(const CacheKey&) const = default;
};

// The largest entry read back: far above any page's reading, so a larger
// file is damage, not a page.
inline constexpr std::size_t kMaxEntryBytes = std::size_t{8} << 20;

// Whether every part of the key can go into a file name as it is.
bool usable_key(const CacheKey& key);

// The entry's file name, unique to the key; only for usable keys.
std::string entry_file_name(const CacheKey& key);

// The file's bytes: a header line with a format version and the SHA-256
// of the rest, then the key and the reading as JSON.
std::string encode_entry(const CacheKey& key, const RecognizedPage& page);

// The reading the bytes hold for this key; nothing when they are damaged,
// hold another key, or break any rule of the format.
std::optional<RecognizedPage> decode_entry(std::string_view bytes, const CacheKey& key);

}  // namespace qm::ocr
