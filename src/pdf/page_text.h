#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pdf/document.h"
#include "pdf/rect.h"
#include "util/result.h"

namespace qm::pdf {

struct TextChar {
  std::size_t offset = 0;  // where the character's UTF-8 bytes begin in the text
  bool has_box = false;
  Rect box;        // meaningful only when has_box
  int index = -1;  // the engine's index of the character on its text page
  // Whether it belongs to text marked as an artifact (see marked_content.h);
  // read only when asked for.
  bool artifact = false;
};

// A page's characters in the engine's order, as UTF-8 text and one entry
// per character with its box.
struct PageText {
  std::string text;
  std::vector<TextChar> chars;
};

enum class ArtifactMarks { Skip, Read };

// Extracts the page's characters. Boxes are measured on a device of 20
// units per point, so their resolution is 1/20 point.
Result<PageText> page_text(const Page& page);
// The same for any loaded page, such as one being built; with
// ArtifactMarks::Read each character also tells whether it is an artifact.
Result<PageText> page_text(FPDF_PAGE page, ArtifactMarks marks = ArtifactMarks::Skip);

// Appends `more` to `text` after a line break, as a further block of the
// same page: its offsets move along, its boxes and indexes stay.
void append_text(PageText& text, const PageText& more);

// The characters whose UTF-8 bytes start in [start, end), in order.
std::span<const TextChar> chars_in(const PageText& text, std::size_t start, std::size_t end);

// The union of the boxes of the characters starting in [start, end), or
// nothing when none of them has a box.
std::optional<Rect> word_rect(const PageText& text, std::size_t start, std::size_t end);

}  // namespace qm::pdf
