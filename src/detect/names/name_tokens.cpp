/*
 * Splits a text into words for the name detector in one pass from left to right. Each word is
 * grown letter by letter, then a possessive and a full stop behind it are noted, and the scan
 * resumes after them. The folded spelling is the key for both the cue and the word-list facts.
 */
#include "detect/names/name_tokens.h"

#include "detect/names/letters.h"
#include "util/unicode.h"

namespace qm::detect::names {
namespace {

bool is_apostrophe(char32_t c) {
  return c == U'\'' || c == 0x2019;
}
bool is_hyphen(char32_t c) {
  return c == U'-' || c == 0x2010 || c == 0x2011;
}

char32_t code_point_at(std::string_view text, std::size_t at) {
  if (at >= text.size()) return 0;
  return next_code_point(text, at);
}

// The facts of a word, or of its parts when the whole is in neither list:
// "Smith-Jones" is as much a name as its best part.
WordFacts facts_of(const std::string& folded_word) {
  // The whole word wins, then its spelling without accents; the parts are tried only when both
  // have no flags.
  WordFacts facts = word_facts(folded_word);
  if (facts.flags != 0) return facts;
  std::string plain = without_accents(folded_word);
  if (plain != folded_word) return facts_of(plain);
  std::size_t from = 0;
  WordFacts best;
  while (from <= folded_word.size()) {
    std::size_t cut = folded_word.find_first_of("-'", from);
    if (cut == std::string::npos) cut = folded_word.size();
    if (cut > from) {
      WordFacts part = word_facts(std::string_view(folded_word).substr(from, cut - from));
      // The first listed part is kept for good; until one turns up, the first part with any flags
      // stands in, so an unknown part never hides a known one.
      if (part.listed_name() && !best.listed_name()) best = part;
      if (best.flags == 0) best = part;
    }
    from = cut + 1;
  }
  return best;
}

}  // namespace

std::vector<NameToken> name_tokens(std::string_view text) {
  std::vector<NameToken> tokens;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t start = at;
    char32_t c = next_code_point(text, at);
    LetterCase first = letter_case(c);
    if (first == LetterCase::None) continue;
    NameToken token;
    token.start = start;
    token.letters = 1;
    token.capitalised = first == LetterCase::Upper;
    bool all_caps = first != LetterCase::Lower;
    std::size_t end = at;
    while (end < text.size()) {
      std::size_t next = end;
      char32_t d = next_code_point(text, next);
      LetterCase shape = letter_case(d);
      if (shape != LetterCase::None) {
        ++token.letters;
        all_caps = all_caps && shape != LetterCase::Lower;
        end = next;
        continue;
      }
      // An apostrophe or hyphen joins two letters; "'s" at the end is the
      // possessive, not part of the name.
      if (!is_apostrophe(d) && !is_hyphen(d)) break;
      std::size_t beyond = next;
      char32_t e = code_point_at(text, beyond);
      if (!is_letter(e)) break;
      // In "O'Shea" a letter follows the s, so the word goes on; in "Hale's" none does, so it ends
      // at 4. The s is one byte, which makes beyond + 1 the next character.
      if (is_apostrophe(d) && (e == U's' || e == U'S')) {
        std::size_t after_s = beyond + 1;
        if (!is_letter(code_point_at(text, after_s))) break;
      }
      end = next;
    }
    token.end = end;
    token.all_caps = all_caps && token.letters > 1;
    std::size_t after = end;
    // For "Hale's." end stays 4 while after moves to 6 and then, past the full stop, to 7.
    if (after < text.size() && (is_apostrophe(code_point_at(text, after)))) {
      std::size_t s = after;
      next_code_point(text, s);
      if (s < text.size() && (text[s] == 's' || text[s] == 'S') &&
          !is_letter(code_point_at(text, s + 1))) {
        token.possessive = true;
        after = s + 1;
      }
    }
    if (after < text.size() && text[after] == '.') {
      token.full_stop = true;
      ++after;
    }
    token.after = after;
    // The marker makes initial() false, so the "Q." opening a transcript line cannot become part
    // of a name.
    if (token.letters == 1 && token.full_stop && (c == U'Q' || c == U'A')) {
      std::size_t before = start;
      while (before > 0 && (text[before - 1] == ' ' || text[before - 1] == '\t')) --before;
      token.line_marker = before == 0 || text[before - 1] == '\n' || text[before - 1] == '\r';
    }
    token.folded = folded(text.substr(start, end - start));
    token.cue = cue_of(token.folded);
    // Only capitalised words can be names, so only they are looked up.
    if (token.capitalised) token.facts = facts_of(token.folded);
    tokens.push_back(std::move(token));
    // Resuming at end instead would read the possessive s as a word of its own.
    at = after;
  }
  return tokens;
}

}  // namespace qm::detect::names
