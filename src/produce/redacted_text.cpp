/*
 * Works out which source text lies under redaction boxes, which text a flattened page may keep,
 * and whether the produced page still shows what was hidden. redacted_page collects the boxes and
 * the strings under them, and find_redacted_text compares a produced page's text with that result.
 * The functions between them choose the text to keep, by word, by character ink, or by the
 * readable rest of a cut word. Boxes are fractions of the page, so clearances in points are
 * divided by its size. Ink entries share the index of PageText::chars, whose offsets are byte
 * positions in PageText::text.
 */
#include "produce/redacted_text.h"

#include <algorithm>
#include <cmath>

#include "detect/regex.h"
#include "detect/search_terms.h"
#include "produce/redaction_boxes.h"
#include "util/unicode.h"

namespace qm::produce {
namespace {

// Points on the box's edge count as inside.
bool centre_inside(const pdf::Rect& c, const pdf::Rect& box) {
  float x = c.x + c.w / 2;
  float y = c.y + c.h / 2;
  return x >= box.x && x <= box.x + box.w && y >= box.y && y <= box.y + box.h;
}

// A character's bytes run up to the next character's offset, or to the end of the text for the
// last one.
std::size_t end_of(const pdf::PageText& text, std::size_t position) {
  return position + 1 < text.chars.size() ? text.chars[position + 1].offset : text.text.size();
}

std::string joined(const std::vector<std::string>& words, std::string_view separator) {
  std::string out;
  for (const std::string& word : words) {
    if (!out.empty()) out += separator;
    out += word;
  }
  return out;
}

std::size_t characters_in(const std::vector<std::string>& words) {
  std::size_t count = 0;
  for (const std::string& word : words) {
    // next_code_point moves `at` past a whole character, so an "é" of two bytes counts once.
    for (std::size_t at = 0; at < word.size(); ++count) next_code_point(word, at);
  }
  return count;
}

// Appends the text of each run of positions (in text order) that only
// white space separates.
void add_runs(const pdf::PageText& text, const std::vector<std::size_t>& positions,
              std::vector<std::string>& strings) {
  std::size_t run_start = 0;
  // Goes one step past the last position so that the final run is also flushed; with no positions
  // the loop never starts. `positions` must ascend, since the gap length is an unsigned
  // difference. If "John" and "Smith" are under the box but the space between them is not, the
  // blank gap still joins them into "John Smith".
  for (std::size_t i = 1; i <= positions.size(); ++i) {
    if (i < positions.size()) {
      std::size_t gap_start = end_of(text, positions[i - 1]);
      std::string_view gap(text.text.data() + gap_start,
                           text.chars[positions[i]].offset - gap_start);
      if (is_blank(gap)) continue;
    }
    std::size_t start = text.chars[positions[run_start]].offset;
    std::size_t end = end_of(text, positions[i - 1]);
    auto words = white_space_words(std::string_view(text.text).substr(start, end - start));
    run_start = i;
    // A run such as "of" has two characters and is dropped; three are enough.
    if (characters_in(words) < kMinRedactedStringCharacters) continue;
    std::string run = joined(words, " ");
    // Boxes that cover the same words add the string once per page.
    if (std::ranges::find(strings, run) == strings.end()) strings.push_back(std::move(run));
  }
}

char ascii_lower(char c) {
  // Bytes outside A to Z pass unchanged, which leaves multi-byte UTF-8 characters intact.
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string ascii_folded(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), ascii_lower);
  return out;
}

// Whether `string` occurs in `text` regardless of case, any white space
// matching any run of white space. Unicode case folding through the scan's
// expression engine; ASCII folding for a string too long to compile.
bool occurs_in(const std::string& string, const std::string& text) {
  auto words = white_space_words(string);
  std::vector<std::string> escaped;
  // Escaping makes a word such as "3.50" match its own dot only; joined with \s+, "Jane Doe" also
  // matches across a line break.
  for (const std::string& word : words) escaped.push_back(detect::escape_literal(word));
  auto expression = detect::Regex::compile(joined(escaped, "\\s+"), detect::CaseMode::Insensitive);
  if (expression) {
    detect::MatchScratch scratch;
    auto found = expression->find(text, 0, scratch);
    // A search that runs away counts as found: the text cannot be shown clean.
    return !found || found->has_value();
  }
  // Both sides are reduced to words with single spaces between them, so this plain search ignores
  // differences in white space as the expression does.
  return ascii_folded(joined(white_space_words(text), " "))
             .find(ascii_folded(joined(words, " "))) != std::string::npos;
}

}  // namespace

bool held_against_document(std::string_view string) {
  // "a b c" counts three characters, not five, and falls short of the four needed.
  return characters_in(white_space_words(string)) >= kMinDocumentStringCharacters;
}

RedactedPage redacted_page(const pdf::PageText& source,
                           std::span<const Redaction* const> redactions,
                           std::span<const std::optional<pdf::Rect>> ink) {
  RedactedPage page;
  page.boxes = redaction_boxes(redactions);
  // Runs are gathered box by box, so text under two boxes gives separate strings even where the
  // boxes adjoin.
  for (const pdf::Rect& box : page.boxes) {
    std::vector<std::size_t> under;
    for (std::size_t i = 0; i < source.chars.size(); ++i) {
      // A character without a box cannot be placed and is never collected itself, though add_runs
      // takes in blank ones between two collected neighbours.
      if (!source.chars[i].has_box) continue;
      // With the default empty `ink`, the centre test alone decides.
      bool inked = i < ink.size() && ink[i] && pdf::overlap(*ink[i], box);
      if (inked || centre_inside(source.chars[i].box, box)) under.push_back(i);
    }
    add_runs(source, under, page.strings);
  }
  return page;
}

namespace {

// The boxes grown by the clearance a kept word keeps from them, on a page
// of `width` by `height` points.
std::vector<pdf::Rect> widened_by_clearance(std::span<const pdf::Rect> boxes, float width,
                                            float height) {
  std::vector<pdf::Rect> widened;
  for (const pdf::Rect& box : boxes) {
    // One point on a page 500 points wide is 0.002 of it. The box moves out by that on each side,
    // so its width grows by twice as much; a page without size gets no clearance rather than a
    // division by zero.
    float dx = width > 0 ? kWordClearance / width : 0;
    float dy = height > 0 ? kWordClearance / height : 0;
    widened.push_back({box.x - dx, box.y - dy, box.w + 2 * dx, box.h + 2 * dy});
  }
  return widened;
}

}  // namespace

// Drops a touched word whole; kept_word_pieces is what recovers a permitted part of it.
std::vector<pdf::Word> words_clear_of_boxes(std::span<const pdf::Word> words,
                                            std::span<const pdf::Rect> boxes, float width,
                                            float height) {
  std::vector<pdf::Rect> widened = widened_by_clearance(boxes, width, height);
  std::vector<pdf::Word> clear;
  for (const pdf::Word& word : words) {
    // A word that touches a widened box, even at its edge, is partly redacted.
    bool touches = std::ranges::any_of(widened, [&](const pdf::Rect& box) {
      return word.rect.x <= box.x + box.w && box.x <= word.rect.x + word.rect.w &&
             word.rect.y <= box.y + box.h && box.y <= word.rect.y + word.rect.h;
    });
    if (!touches) clear.push_back(word);
  }
  return clear;
}

namespace {

std::string without_white_space(std::string_view text) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t start = at;
    // The range from `start` to `at` holds all the bytes of the character just read.
    if (!is_white_space(next_code_point(text, at))) out.append(text.substr(start, at - start));
  }
  return out;
}

// The first redaction with kept text that one of the characters meets.
const Redaction* cutting_redaction(const pdf::PageText& text, std::size_t first, std::size_t end,
                                   std::span<const Redaction* const> redactions) {
  // The first match in the given order wins, and its kept text alone then limits what comes back
  // of the word. Redactions without kept text are passed over.
  for (const Redaction* redaction : redactions) {
    if (redaction->kept.empty()) continue;
    for (std::size_t i = first; i < end; ++i) {
      if (!text.chars[i].has_box) continue;
      for (const pdf::Rect& rect : redaction->rects) {
        if (pdf::overlap(text.chars[i].box, rect) || centre_inside(text.chars[i].box, rect)) {
          return redaction;
        }
      }
    }
  }
  return nullptr;
}

}  // namespace

// Walks the source word by word, and each cut word by runs of clear characters. For "123-45-6789,"
// with a box over "123-45-" and "6789" kept, the clear run is "6789,"; it is trimmed to "6789" and
// returned with a rectangle shrunk by the clearance.
std::vector<pdf::Word> kept_word_pieces(const pdf::PageText& source,
                                        std::span<const Redaction* const> redactions,
                                        std::span<const pdf::Rect> boxes, float width,
                                        float height) {
  std::vector<pdf::Word> pieces;
  float dx = width > 0 ? kWordClearance / width : 0;
  float dy = height > 0 ? kWordClearance / height : 0;
  // Tests against all the boxes given, not just those of the redaction that cut the word. A
  // character without a box is not clear and so ends a run.
  auto clear = [&](const pdf::TextChar& c) {
    return c.has_box && std::ranges::none_of(boxes, [&](const pdf::Rect& box) {
             return pdf::overlap(c.box, box) || centre_inside(c.box, box);
           });
  };
  auto is_space = [&](std::size_t i) {
    // A copy, because next_code_point advances the offset it is given.
    std::size_t at = source.chars[i].offset;
    return is_white_space(next_code_point(source.text, at));
  };
  const std::size_t count = source.chars.size();
  for (std::size_t word = 0; word < count;) {
    if (is_space(word)) {
      ++word;
      continue;
    }
    std::size_t word_end = word;
    while (word_end < count && !is_space(word_end)) ++word_end;
    const Redaction* cut = cutting_redaction(source, word, word_end, redactions);
    // Words hold no white space, so it is removed from the kept text as well: "67 89" is compared
    // as "6789". Without a cutting redaction the loop below does not run and the word yields
    // nothing.
    std::string kept = cut != nullptr ? without_white_space(cut->kept) : std::string();
    for (std::size_t run = word; cut != nullptr && run < word_end;) {
      if (!clear(source.chars[run])) {
        ++run;
        continue;
      }
      std::size_t run_end = run;
      while (run_end < word_end && clear(source.chars[run_end])) ++run_end;
      std::size_t first = run;
      std::size_t last = run_end;
      std::size_t start = source.chars[first].offset;
      // A run that is part of the kept text, such as "789" of "6789", passes the next test and is
      // used as it is.
      std::string piece = source.text.substr(start, end_of(source, last - 1) - start);
      // Punctuation printed after the kept digits ("6789,") shares their
      // run: only the kept characters themselves come back.
      if (kept.find(piece) == std::string::npos) {
        // An empty kept text would be found at position 0 of any piece, so it is ruled out first.
        std::size_t at = kept.empty() ? std::string::npos : piece.find(kept);
        if (at == std::string::npos) {
          run = run_end;
          continue;
        }
        while (first < last && source.chars[first].offset < start + at) ++first;
        // `at` and the offsets count bytes while `first` and `last` count characters, so both ends
        // are found by comparing offsets.
        last = first;
        while (last < run_end && source.chars[last].offset < start + at + kept.size()) ++last;
        if (first == last) {
          run = run_end;
          continue;
        }
        start = source.chars[first].offset;
        piece = source.text.substr(start, end_of(source, last - 1) - start);
      }
      pdf::Rect rect = source.chars[first].box;
      for (std::size_t i = first; i < last; ++i) rect = pdf::unite(rect, source.chars[i].box);
      // Never more than the rule keeps, and never within reach of a box.
      if (first < last && rect.w > 2 * dx && rect.h > 2 * dy) {
        pieces.push_back({piece, {rect.x + dx, rect.y + dy, rect.w - 2 * dx, rect.h - 2 * dy}});
      }
      run = run_end;
    }
    word = word_end;
  }
  return pieces;
}

pdf::PageText shown_text_clear_of_boxes(const pdf::PageText& source, const pdf::PageInk& ink,
                                        std::span<const pdf::Rect> boxes, float width,
                                        float height) {
  std::vector<pdf::Rect> widened = widened_by_clearance(boxes, width, height);
  // Characters start as kept and are dropped on evidence; one with no ink entry and no hidden
  // mark, or beyond the end of those lists, stays.
  std::vector<bool> keep(source.chars.size(), true);
  for (std::size_t i = 0; i < keep.size(); ++i) {
    if (i < ink.hidden.size() && ink.hidden[i]) keep[i] = false;
    // Ink is tested here, not the character's box, against boxes already widened by the clearance.
    if (i < ink.ink.size() && ink.ink[i] && std::ranges::any_of(widened, [&](const pdf::Rect& box) {
          return pdf::overlap(*ink.ink[i], box);
        })) {
      keep[i] = false;
    }
  }
  return pdf::selected_chars(source, keep);
}

TextFindings find_redacted_text(const pdf::PageText& text, const RedactedPage& redacted,
                                std::span<const std::optional<pdf::Rect>> ink) {
  TextFindings findings;
  // The page's own text with the program's text blanked out, so no match
  // runs across a label or a stamp.
  std::string content;
  content.reserve(text.text.size());
  for (std::size_t i = 0; i < text.chars.size(); ++i) {
    const pdf::TextChar& c = text.chars[i];
    std::string_view bytes(text.text.data() + c.offset, end_of(text, i) - c.offset);
    if (c.artifact) {
      // The space stops the text on either side of a label from fusing into one word.
      content += ' ';
      continue;
    }
    content += bytes;
    // A character without a box still takes part in the string search but cannot be tested against
    // the boxes, so it is not counted.
    if (!c.has_box) continue;
    ++findings.characters;
    const std::optional<pdf::Rect>* inked = i < ink.size() && ink[i] ? &ink[i] : nullptr;
    // Stricter than redacted_page: an overlap of the character's box is enough, its centre need
    // not lie inside.
    if (std::ranges::any_of(redacted.boxes, [&](const pdf::Rect& box) {
          return pdf::overlap(c.box, box) || (inked != nullptr && pdf::overlap(**inked, box));
        })) {
      ++findings.under_boxes;
    }
  }
  for (const std::string& string : redacted.strings) {
    // Searches the whole page, so a redacted string also counts when it is repeated far from its
    // box.
    if (occurs_in(string, content)) findings.strings_found.push_back(string);
  }
  return findings;
}

}  // namespace qm::produce
