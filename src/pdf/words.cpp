#include "pdf/words.h"

namespace qm::pdf {
namespace {

// The code point starting at `offset` (the text is our own valid UTF-8).
char32_t decode_at(const std::string& text, std::size_t offset) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[offset + i]); };
  unsigned char lead = byte(0);
  if (lead < 0x80) return lead;
  if (lead < 0xE0) return ((lead & 0x1F) << 6) | (byte(1) & 0x3F);
  if (lead < 0xF0) return ((lead & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
  return ((lead & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) |
         (byte(3) & 0x3F);
}

}  // namespace

std::vector<Word> split_words(const PageText& text) {
  std::vector<Word> words;
  auto emit = [&](std::size_t start, std::size_t end) {
    if (auto rect = word_rect(text, start, end)) {
      words.push_back({text.text.substr(start, end - start), *rect});
    }
  };

  std::optional<std::size_t> word_start;
  for (const TextChar& c : text.chars) {
    bool space = is_white_space(decode_at(text.text, c.offset));
    if (space && word_start) {
      emit(*word_start, c.offset);
      word_start.reset();
    } else if (!space && !word_start) {
      word_start = c.offset;
    }
  }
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
