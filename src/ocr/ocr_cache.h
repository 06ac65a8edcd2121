#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "ocr/cache_entry.h"
#include "ocr/recognized_page.h"
#include "util/result.h"

namespace qm::ocr {

// The most the cache keeps on disk. A dense page takes some 50 KB, so this
// holds over a thousand pages: the documents of a working session.
inline constexpr std::uintmax_t kCacheCapacityBytes = std::uintmax_t{64} << 20;

// $XDG_CACHE_HOME/Quillmarch/ocr when that variable holds an absolute path,
// else ~/.cache/Quillmarch/ocr, else the same under the temporary folder.
std::filesystem::path default_cache_folder();

// Readings kept on disk, one file per key, so a second look at a page costs
// a file read. Several engine processes may share one folder: every entry is
// written whole under a temporary name and renamed into place, so a reader
// sees a complete entry or none; a damaged entry reads as missing and is
// replaced by the next store. The least recently used entries go first when
// the folder grows past its capacity.
class OcrCache {
 public:
  explicit OcrCache(std::filesystem::path folder, std::uintmax_t capacity = kCacheCapacityBytes)
      : folder_(std::move(folder)), capacity_(capacity) {}

  const std::filesystem::path& folder() const { return folder_; }

  // The reading stored for the key, or nothing when there is none, the key
  // cannot name a file, or the entry is damaged. A hit counts as a use.
  std::optional<RecognizedPage> load(const CacheKey& key) const;

  // Stores the reading, then removes the least recently used entries while
  // the folder holds more than its capacity (never the entry just stored).
  Result<void> store(const CacheKey& key, const RecognizedPage& page) const;

 private:
  void trim(const std::filesystem::path& keep) const;

  std::filesystem::path folder_;
  std::uintmax_t capacity_;
};

}  // namespace qm::ocr
