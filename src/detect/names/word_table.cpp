/*
 * Finds a folded word's facts by binary search over sorted keys, unpacking each entry into a key
 * offset and flags.
 */
#include "detect/names/word_table.h"

#include <algorithm>

namespace qm::detect::names {
namespace {

constexpr std::uint32_t kOffsetMask = (std::uint32_t{1} << WordFacts::kFlagShift) - 1;

std::string_view key_at(std::size_t index) {
  std::uint32_t start = kWordEntries[index] & kOffsetMask;
  std::uint32_t end = kWordEntries[index + 1] & kOffsetMask;
  return {kWordKeys + start, end - start};
}

}  // namespace

WordFacts word_facts(std::string_view folded_word) {
  std::size_t low = 0;
  std::size_t high = kWordCount;
  while (low < high) {
    std::size_t middle = low + (high - low) / 2;
    if (key_at(middle) < folded_word) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  // The bound is tested first: a word sorting after every key leaves low at kWordCount, where
  // key_at would read past the closing entry.
  if (low == kWordCount || key_at(low) != folded_word) return {};
  return {kWordEntries[low] >> WordFacts::kFlagShift};
}

}  // namespace qm::detect::names
