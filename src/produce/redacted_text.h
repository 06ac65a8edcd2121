#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/hidden_text.h"
#include "pdf/page_text.h"
#include "pdf/words.h"
#include "produce/job.h"

// What a flattened page's redactions hide, and the rules by which text on
// the produced page is held against it: the same rules when the page is
// built and when the finished file is checked.
namespace qm::produce {

// A word keeps this far from every redaction box, in points, to stay on a
// flattened page as text: the burned box reaches a pixel beyond its
// rectangle, and a word that touches a box is partly redacted.
inline constexpr float kWordClearance = 1.0f;

// Text under a box shorter than this, in characters other than white
// space, is too common to hold against the rest of the page ("a", "of").
inline constexpr std::size_t kMinRedactedStringCharacters = 3;

// Text under a box at least this long, in characters other than white
// space, is held against the whole document: every page and every object
// of the produced file. Shorter strings are held against their own page.
inline constexpr std::size_t kMinDocumentStringCharacters = 4;

// Whether `string` has at least kMinDocumentStringCharacters characters
// other than white space.
bool held_against_document(std::string_view string);

// A flattened page's redaction boxes and the text its source had under them.
struct RedactedPage {
  std::vector<pdf::Rect> boxes;      // fractions of the page as displayed
  std::vector<std::string> strings;  // runs of text under the boxes, white space collapsed
};

// The boxes of the redactions and the source text under them: for each
// box, the runs of characters whose box's centre lies in it, or whose ink
// (by position, see pdf::PageInk::ink) meets it, in text order. Hidden
// characters count like any other: a box over a hidden word's ink redacts it.
RedactedPage redacted_page(const pdf::PageText& source,
                           std::span<const Redaction* const> redactions,
                           std::span<const std::optional<pdf::Rect>> ink = {});

// The characters of `source` that a flattened page may keep as searchable
// text: those the page shows (see pdf::PageInk), less those whose ink
// reaches a box widened by kWordClearance, on a page of width × height points.
pdf::PageText shown_text_clear_of_boxes(const pdf::PageText& source, const pdf::PageInk& ink,
                                        std::span<const pdf::Rect> boxes, float width,
                                        float height);

// The words wholly outside every box widened by kWordClearance, on a page
// of width × height points.
std::vector<pdf::Word> words_clear_of_boxes(std::span<const pdf::Word> words,
                                            std::span<const pdf::Rect> boxes, float width,
                                            float height);

// The readable rest of the words that boxes of redactions with kept text
// cut ("6789" of "123-45-6789"): each run of a cut word's characters that
// meets no box, when the kept text holds it, drawn kWordClearance inside
// its characters' rectangle. Words cut by other boxes stay out whole.
std::vector<pdf::Word> kept_word_pieces(const pdf::PageText& source,
                                        std::span<const Redaction* const> redactions,
                                        std::span<const pdf::Rect> boxes, float width,
                                        float height);

// What the text of a produced flattened page shows of its redactions. The
// program's own text (labels, stamps), marked as artifacts, is left out: it
// is what the user asked to print.
struct TextFindings {
  std::size_t characters = 0;              // characters examined, white space aside
  std::size_t under_boxes = 0;             // of them, those whose box meets a redaction box
  std::vector<std::string> strings_found;  // redacted strings that occur in the text
  bool clean() const { return under_boxes == 0 && strings_found.empty(); }
};

// Reads the page text (with artifact marks read) against the page's
// redactions; a character also counts as under a box when its ink (by
// position, see pdf::PageInk::ink) meets one. Redacted strings are found
// case-insensitively, any run of white space matching any other.
TextFindings find_redacted_text(const pdf::PageText& text, const RedactedPage& redacted,
                                std::span<const std::optional<pdf::Rect>> ink = {});

}  // namespace qm::produce
