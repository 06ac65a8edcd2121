#pragma once

#include <string>
#include <vector>

namespace qm::ocr {

// A box in pixels of the image that was read: origin top-left, y down,
// right and bottom one past the last pixel.
struct PixelBox {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// One symbol as the recogniser reports it: usually one character, but a
// cluster of code points in scripts that combine marks with a letter.
struct Glyph {
  std::string text;  // UTF-8, never empty, no white space
  int left = 0;      // its horizontal extent; it shares its word's top and bottom
  int right = 0;
};

struct RecognizedWord {
  std::vector<Glyph> glyphs;  // never empty
  PixelBox box;
  int confidence = 0;  // 0 to 100
  // Whether a new text line begins with this word, so the page's text can
  // break there as a text layer would.
  bool starts_line = false;

  std::string text() const {
    std::string out;
    for (const Glyph& glyph : glyphs) out += glyph.text;
    return out;
  }
};

// Everything the recogniser read on one page image, kept whole (low
// confidences included) so a cached page can be filtered again.
struct RecognizedPage {
  int width = 0;  // the image read, in pixels
  int height = 0;
  std::vector<RecognizedWord> words;  // in reading order
};

}  // namespace qm::ocr
