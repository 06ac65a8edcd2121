#pragma once

#include <cstdint>
#include <vector>

#include "ocr/page_image.h"
#include "ocr/recognized_page.h"

// Pages that are not upright: a scan fed in sideways or upside down, or one
// that went through the feeder at a slant. The recogniser reads lines that
// run level from left to right, so such a page is turned upright first, and
// the words it gives are brought back to where they stand on the page as
// shown.
namespace qm::ocr {

// The most slant that is straightened, in degrees either way.
inline constexpr double kMaxSkewDegrees = 15;
// Less slant than this reads as well as none and is left alone.
inline constexpr double kMinSkewDegrees = 0.5;
// A picture larger than this (a poster drawn for reading) is read as it
// stands: a turned copy of it would double the memory a reading takes.
inline constexpr long long kMaxTurnedPixels = 64LL << 20;

// An 8-bit grey picture that owns its pixels.
struct OwnedGrey {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // rows top to bottom, no padding

  ImageView view() const { return {pixels.data(), width, height, width, 1}; }
};

// The picture in grey, whatever its pixel format.
OwnedGrey grey_copy(const ImageView& image);

// How a picture was turned to be read: first a quarter turn `quarters`
// times clockwise, then `degrees` more (clockwise positive) about its
// centre, into a picture of out_width × out_height.
struct Turn {
  int quarters = 0;  // 0 to 3
  double degrees = 0;
  int in_width = 0, in_height = 0;
  int out_width = 0, out_height = 0;

  bool none() const { return quarters == 0 && degrees == 0; }
};

// The picture turned clockwise by `quarters` quarter turns, exactly.
OwnedGrey turn_quarters(const OwnedGrey& image, int quarters);

// The picture turned clockwise by `degrees` about its centre, on a canvas
// large enough for all of it, the corners filled white.
OwnedGrey turn_degrees(const OwnedGrey& image, double degrees);

// The slant of the picture's lines of text, in degrees clockwise, between
// -kMaxSkewDegrees and kMaxSkewDegrees: the turn at which the dark pixels
// gather into the sharpest rows. 0 when the page has too little ink to tell.
double text_skew_degrees(const ImageView& image);

// The words of a reading of the turned picture, placed on the picture as
// it was: each glyph's box is carried back, and a word's box holds its
// glyphs. The page takes the size of the original picture.
RecognizedPage placed_back(const RecognizedPage& reading, const Turn& turn);

// Characters read with at least the confidence a page's words are kept at:
// what tells a good reading from a poor one.
std::size_t confident_characters(const RecognizedPage& page);

}  // namespace qm::ocr
