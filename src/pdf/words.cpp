/*
 * Splits a page's text into words in one pass over its characters, pairing each word with the
 * rectangle found for its range, and gives a word its JSON form.
 */
#include "pdf/words.h"

#include "util/unicode.h"

namespace qm::pdf {
std::vector<Word> split_words(const PageText& text) {
  std::vector<Word> words;
  auto emit = [&](std::size_t start, std::size_t end) {
    if (auto rect = word_rect(text, start, end)) {
      words.push_back({text.text.substr(start, end - start), *rect});
    }
  };

  std::optional<std::size_t> word_start;
  for (const TextChar& c : text.chars) {
    std::size_t at = c.offset;
    bool space = is_white_space(next_code_point(text.text, at));
    if (space && word_start) {
      emit(*word_start, c.offset);
      word_start.reset();
    } else if (!space && !word_start) {
      word_start = c.offset;
    }
  }
  // Text that ends in a word has no white space after it to close that word.
  if (word_start) emit(*word_start, text.text.size());
  return words;
}

Json to_json(const Word& word) {
  Json out = Json::object();
  out["t"] = word.text;
  out["r"] = to_json(word.rect);
  return out;
}

}  // namespace qm::pdf
