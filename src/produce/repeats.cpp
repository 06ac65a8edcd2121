/*
 * Finds text that is boxed on one page yet still readable elsewhere in the job, and words the
 * refusal that reports it. A first pass reads the pages with redactions, gathers the distinct
 * strings under their boxes and compiles each into a case-insensitive expression. A second pass
 * reads the pages of every document, searches them for those expressions and keeps the matches
 * that their own page's boxes leave at least partly uncovered. Both passes take their text from
 * printed_text, so strings and repeats are compared in the same form. Sources are looked up by the
 * document's index, so counted.sources must run parallel to job.docs.
 */
#include "produce/repeats.h"

#include <algorithm>
#include <map>

#include "detect/regex.h"
#include "detect/search_terms.h"
#include "pdf/hidden_text.h"
#include "pdf/page_text.h"
#include "pdf/printed_page.h"
#include "produce/redacted_text.h"
#include "produce/redaction_boxes.h"
#include "produce/searchable_layer.h"
#include "util/path_name.h"
#include "util/unicode.h"

namespace qm::produce {
namespace {

// A boxed string and where it was first boxed.
struct Boxed {
  std::string text;
  std::size_t doc = 0;
  int page = 0;
  // Left empty when the pattern does not compile; repeats_on_page passes over such a string.
  std::optional<detect::Regex> expression;
  std::string ascii_head;  // its first word folded, when ASCII: a cheap test first
};

// The pointers lead into doc.redactions, so the job must stay unchanged while they are used.
std::vector<const Redaction*> redactions_on(const JobDoc& doc, int page) {
  std::vector<const Redaction*> on;
  for (const Redaction& redaction : doc.redactions) {
    if (redaction.page == page) on.push_back(&redaction);
  }
  return on;
}

// Counts code points rather than bytes: next_code_point moves `at` past one character each time.
// "J. Doe" gives 5.
std::size_t characters_in(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size();) {
    if (!is_white_space(next_code_point(text, at))) ++count;
  }
  return count;
}

char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only A to Z change and each stays one byte, so the bytes of longer UTF-8 characters pass through
// untouched.
std::string ascii_folded(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), ascii_lower);
  return out;
}

bool is_ascii(std::string_view text) {
  return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Letters and digits continue a word; a match inside a longer word ("1234"
// in "12345", "John" in "Johnson") is another string.
bool continues_word(char32_t c) {
  if (c < 0x80) return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  // From U+00C0 up, everything but white space and the replacement character continues a word, so
  // "é" does and "§" (U+00A7) does not.
  return !is_white_space(c) && c != 0xFFFD && c >= 0xC0;
}

// Walks back over UTF-8 continuation bytes to the lead byte, then decodes from there. At the start
// of the text a space stands in, so a match there begins a word.
char32_t code_point_before(std::string_view text, std::size_t at) {
  if (at == 0) return U' ';
  std::size_t start = at - 1;
  while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  return next_code_point(text, start);
}

char32_t code_point_at(std::string_view text, std::size_t at) {
  if (at >= text.size()) return U' ';
  return next_code_point(text, at);
}

// A character counts as covered when its centre lies in the box, edges included. One at x 10 with
// width 6 has its centre at 13: a box starting at 12 can cover it, one starting at 14 cannot.
bool centre_inside(const pdf::Rect& c, const pdf::Rect& box) {
  float x = c.x + c.w / 2;
  float y = c.y + c.h / 2;
  return x >= box.x && x <= box.x + box.w && y >= box.y && y <= box.y + box.h;
}

// The boxes of the characters that show, joined per line.
std::vector<pdf::Rect> line_rects(std::span<const pdf::TextChar> chars, std::string_view text) {
  std::vector<pdf::Rect> rects;
  for (const pdf::TextChar& c : chars) {
    std::size_t at = c.offset;
    if (!c.has_box || is_white_space(next_code_point(text, at))) continue;
    float middle = c.box.y + c.box.h / 2;
    // Only the latest rectangle is tried. With a line at y 100 and height 12, a character whose
    // middle is at 106 joins it, while one at 120 starts a new rectangle.
    if (!rects.empty() && middle >= rects.back().y && middle <= rects.back().y + rects.back().h) {
      pdf::Rect& line = rects.back();
      // The far edges are worked out before x and y move, because they are derived from the old
      // position and size.
      float right = std::max(line.x + line.w, c.box.x + c.box.w);
      float bottom = std::max(line.y + line.h, c.box.y + c.box.h);
      line.x = std::min(line.x, c.box.x);
      line.y = std::min(line.y, c.box.y);
      line.w = right - line.x;
      line.h = bottom - line.y;
    } else {
      rects.push_back(c.box);
    }
  }
  return rects;
}

// The page's text as production prints it: its form fields and
// annotations drawn in, and a scan's reading when the job reads scans.
// Text the page does not show is left out, as production leaves it out: a
// repeat nobody can see is none.
Result<pdf::PageText> printed_text(const pdf::Document& document, int index,
                                   const SourceReading& reading) {
  auto page = document.load_page(index);
  if (!page) return fail(page.error());
  auto printed = pdf::PrintedPage::of(*page, index);
  if (!printed) return fail(printed.error());
  const pdf::Page& shown = pdf::shown(*page, *printed);
  auto text = source_page_text(document, *page, shown, index, reading);
  if (!text) return text;
  auto ink = pdf::page_ink(shown.handle(), *text);
  if (!ink) return fail(ink.error());
  if (!ink->any_hidden()) return text;
  std::vector<bool> visible(ink->hidden.size());
  // The ink marks what is hidden while selected_chars is given what to keep, so each flag is
  // turned round.
  for (std::size_t i = 0; i < visible.size(); ++i) visible[i] = !ink->hidden[i];
  return pdf::selected_chars(*text, visible);
}

std::string file_name(const Job& job, std::size_t doc) {
  return valid_utf8(final_component(job.docs[doc].path));
}

std::string page_failure(const JobDoc& doc, int index, const std::string& reason) {
  return valid_utf8(final_component(doc.path)) + ", page " + std::to_string(index + 1) + ": " +
         reason;
}

// The strings under the boxes of every redacted page, each once, with the
// first place that boxes it.
Outcome<std::vector<Boxed>> boxed_strings(const Job& job, const CountedSources& counted,
                                          std::stop_token stop, const PageRead& on_page) {
  std::vector<Boxed> boxed;
  for (std::size_t i = 0; i < job.docs.size(); ++i) {
    const JobDoc& doc = job.docs[i];
    if (doc.redactions.empty()) continue;
    std::vector<int> pages;
    for (const Redaction& redaction : doc.redactions) pages.push_back(redaction.page);
    // Sorting comes first because unique drops only neighbours: redactions on pages 3, 1, 3 become
    // 1, 3. Each page is then read once, and the first place recorded for a string is its lowest
    // page.
    std::ranges::sort(pages);
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    auto document = QM_TRY(reopen_source(doc, counted.sources[i]));
    const SourceReading reading = source_reading(job, doc);
    for (int page : pages) {
      if (stop.stop_requested()) return failure(ErrorKind::Cancelled, kCancelledMessage);
      // A redaction may name a page past the end of the source; there is nothing to read for it.
      if (page >= counted.sources[i].pages) continue;
      auto text = printed_text(document, page, reading);
      if (!text) return fail(page_failure(doc, page, text.error()));
      if (on_page) on_page({file_name(job, i), static_cast<std::uint32_t>(page + 1)});
      auto on = redactions_on(doc, page);
      for (std::string& string : redacted_page(*text, on).strings) {
        if (characters_in(string) < kMinRepeatCharacters) continue;
        // Compared byte for byte, so "Smith" and "SMITH" become two entries, each with its own
        // first place.
        bool known = std::ranges::any_of(boxed, [&](const Boxed& b) { return b.text == string; });
        if (!known) boxed.push_back({std::move(string), i, page, std::nullopt, {}});
      }
    }
  }
  for (Boxed& b : boxed) {
    auto words = white_space_words(b.text);
    std::string pattern;
    for (const std::string& word : words) {
      // Any run of white space may part the words, so "John Smith" boxed on one line is also found
      // broken over two.
      if (!pattern.empty()) pattern += "\\s+";
      pattern += detect::escape_literal(word);
    }
    auto expression = detect::Regex::compile(pattern, detect::CaseMode::Insensitive);
    if (expression) b.expression = std::move(*expression);
    // Folding handles ASCII alone. A head such as "Élan" would miss "élan" and rule out a page on
    // which the expression could match, so such strings go without the cheap test.
    if (!words.empty() && is_ascii(words.front())) b.ascii_head = ascii_folded(words.front());
  }
  return boxed;
}

// The occurrences of the boxed strings on one page that its own boxes
// leave readable.
void repeats_on_page(const pdf::PageText& text, std::span<const pdf::Rect> boxes,
                     std::span<const Boxed> boxed, std::size_t doc, int page,
                     std::vector<Repeat>& repeats) {
  std::string folded = ascii_folded(text.text);
  detect::MatchScratch scratch;
  for (const Boxed& b : boxed) {
    if (!b.expression) continue;
    if (!b.ascii_head.empty() && folded.find(b.ascii_head) == std::string::npos) continue;
    for (std::size_t from = 0; from <= text.text.size();) {
      auto found = b.expression->find(text.text, from, scratch);
      if (!found || !*found) break;
      detect::Span whole = (*found)->whole;
      // Moved on before the tests below, so that each `continue` goes to the next match. An empty
      // match steps one byte further, or the loop would never end.
      from = whole.end > whole.start ? whole.end : whole.start + 1;
      // An edge lies inside a word only when both its sides continue one. "1234" in "A1234" is
      // dropped, but "(555)" in "x(555)" stays, since the match itself begins with a bracket.
      if (continues_word(code_point_before(text.text, whole.start)) &&
          continues_word(code_point_at(text.text, whole.start))) {
        continue;
      }
      if (continues_word(code_point_at(text.text, whole.end)) &&
          continues_word(code_point_before(text.text, whole.end))) {
        continue;
      }
      auto chars = pdf::chars_in(text, whole.start, whole.end);
      // One uncovered character is enough: a box over five of nine digits still leaves a repeat to
      // report.
      bool readable = std::ranges::any_of(chars, [&](const pdf::TextChar& c) {
        std::size_t at = c.offset;
        if (is_white_space(next_code_point(text.text, at))) return false;
        // Without a box of its own the character cannot be shown to be covered, so it counts as
        // readable.
        if (!c.has_box) return true;
        return std::ranges::none_of(
            boxes, [&](const pdf::Rect& box) { return centre_inside(c.box, box); });
      });
      if (!readable) continue;
      repeats.push_back({b.text, b.doc, b.page, doc, page, line_rects(chars, text.text)});
    }
  }
}

}  // namespace

Outcome<std::vector<Repeat>> find_unredacted_repeats(const Job& job, const CountedSources& counted,
                                                     std::stop_token stop,
                                                     const PageRead& on_page) {
  auto boxed = QM_TRY(boxed_strings(job, counted, stop, on_page));
  std::vector<Repeat> repeats;
  if (boxed.empty()) return repeats;
  for (std::size_t i = 0; i < job.docs.size(); ++i) {
    const JobDoc& doc = job.docs[i];
    auto document = QM_TRY(reopen_source(doc, counted.sources[i]));
    const SourceReading reading = source_reading(job, doc);
    // Pages with redactions are searched too, since a string may be boxed at one place on a page
    // and readable at another.
    for (int page = 0; page < counted.sources[i].pages; ++page) {
      if (stop.stop_requested()) return failure(ErrorKind::Cancelled, kCancelledMessage);
      auto text = printed_text(document, page, reading);
      if (!text) return fail(page_failure(doc, page, text.error()));
      if (on_page) on_page({file_name(job, i), static_cast<std::uint32_t>(page + 1)});
      if (text->chars.empty()) continue;
      // On a page without redactions this is empty, and every match that shows is then a repeat.
      auto boxes = redaction_boxes(redactions_on(doc, page));
      repeats_on_page(*text, boxes, boxed, i, page, repeats);
    }
  }
  return repeats;
}

std::string repeats_message(const Job& job, std::span<const Repeat> repeats) {
  // One line for each page that leaves a string readable, however often.
  struct Line {
    // Points into `repeats`, which is not changed while the lines are in use.
    const Repeat* first;
    std::size_t times;
  };
  std::vector<Line> lines;
  for (const Repeat& r : repeats) {
    auto same = std::ranges::find_if(lines, [&](const Line& line) {
      const Repeat& o = *line.first;
      return o.text == r.text && o.doc == r.doc && o.page == r.page && o.at_doc == r.at_doc &&
             o.at_page == r.at_page;
    });
    if (same != lines.end()) {
      ++same->times;
    } else {
      lines.push_back({&r, 1});
    }
  }
  std::string message;
  // With 12 lines, 10 are written out and the rest become "and 2 more pages".
  std::size_t named = std::min(lines.size(), kRepeatsNamed);
  for (std::size_t i = 0; i < named; ++i) {
    const Repeat& r = *lines[i].first;
    if (!message.empty()) message += '\n';
    message += r.text + " is redacted on page " + std::to_string(r.page + 1) + " of " +
               file_name(job, r.doc) + " but not ";
    if (r.at_doc == r.doc && r.at_page == r.page) {
      message += "at another place on that page";
    } else {
      message += "on page " + std::to_string(r.at_page + 1);
      if (r.at_doc != r.doc) message += " of " + file_name(job, r.at_doc);
    }
    if (lines[i].times > 1) message += " (" + std::to_string(lines[i].times) + " times)";
  }
  if (lines.size() > named) {
    message += "\nand " + std::to_string(lines.size() - named) + " more pages";
  }
  message +=
      "\nRedact them too, or produce with \"unredacted_repeats\": \"allow\" to leave them as "
      "they are.";
  return message;
}

// Page numbers stay zero-based here, whereas repeats_message adds one for the reader.
Json to_json(const Repeat& repeat) {
  Json rects = Json::array();
  for (const pdf::Rect& rect : repeat.rects) rects.push_back(pdf::to_json(rect));
  return {{"text", repeat.text},     {"doc", repeat.doc},         {"page", repeat.page},
          {"at_doc", repeat.at_doc}, {"at_page", repeat.at_page}, {"rects", std::move(rects)}};
}

}  // namespace qm::produce
