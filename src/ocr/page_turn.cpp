/*
 * Turns page pictures for reading and carries the words found back to the picture as it stood.
 * Quarter turns move whole pixels, small turns resample them, and the slant is found by trying
 * angles on a thinned-out set of ink points. A Turn links both directions: it stands for quarter
 * turns first and degrees second, and placed_back undoes them in reverse, so its sizes must be
 * those of the pictures really used.
 */
#include "ocr/page_turn.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "ocr/ocr_text.h"

namespace qm::ocr {
namespace {

constexpr double kRadiansPerDegree = std::numbers::pi / 180;
// A pixel darker than this is ink when the slant is measured.
constexpr std::uint8_t kInkLevel = 128;
// The slant is measured on a picture about this wide: plenty for lines of
// text, and quick.
constexpr int kSkewSampleWidth = 800;
// Fewer ink pixels than this in the sample tell nothing of lines.
constexpr std::size_t kMinInkSamples = 400;
// The coarse step gives 121 angles from -15 to 15 degrees and the fine one 11 around the best of
// them, instead of 601 at the fine step throughout.
constexpr double kCoarseStep = 0.25;
constexpr double kFineStep = 0.05;

struct Point {
  double x = 0, y = 0;
};

std::uint8_t grey_of(const std::uint8_t* pixel) {
  // ITU-R BT.601 weights, as the recogniser converts colour itself.
  return static_cast<std::uint8_t>((pixel[0] * 299 + pixel[1] * 587 + pixel[2] * 114) / 1000);
}

// The point of the turned picture back on the picture before the small turn.
Point before_degrees(Point p, const Turn& turn, int width, int height) {
  // The same rotation turn_degrees samples with, about the two centres, but without its half-pixel
  // shifts, since box corners lie on pixel edges and not at pixel centres.
  double radians = turn.degrees * kRadiansPerDegree;
  double c = std::cos(radians), s = std::sin(radians);
  double dx = p.x - turn.out_width / 2.0, dy = p.y - turn.out_height / 2.0;
  return {width / 2.0 + dx * c + dy * s, height / 2.0 - dx * s + dy * c};
}

// The point of a picture turned `quarters` times clockwise back on the
// picture of width × height before the turns.
Point before_quarters(Point p, int quarters, int width, int height) {
  for (int k = quarters; k > 0; --k) {
    // Each turn swaps the sides: before the k-th, the picture stood as the
    // original after an even number of turns, sideways after an odd one.
    int before_height = (k - 1) % 2 == 0 ? height : width;
    // For a 200 × 100 picture turned once, the top right corner (100, 0) goes back to (0, 100 -
    // 100), the original top left.
    p = {p.y, before_height - p.x};
  }
  return p;
}

// The small turn was made last, so it is undone first, on the size the quarter turns left: a 200 ×
// 100 page turned once was 100 × 200 by then.
Point placed(Point p, const Turn& turn) {
  bool sideways = turn.quarters % 2 == 1;
  int upright_width = sideways ? turn.in_height : turn.in_width;
  int upright_height = sideways ? turn.in_width : turn.in_height;
  if (turn.degrees != 0) p = before_degrees(p, turn, upright_width, upright_height);
  return before_quarters(p, turn.quarters, turn.in_width, turn.in_height);
}

int clamped(double value, int high) {
  return std::clamp(static_cast<int>(std::lround(value)), 0, high);
}

// The sharpness of rows of ink at a slant: the sum of the squares of the
// ink counts per row, which is largest when lines fall into rows.
double row_sharpness(const std::vector<Point>& ink, double degrees, int height,
                     std::vector<std::uint32_t>& rows) {
  // Taking x times the slope off y puts a line that falls to the right at this angle into one row.
  // Squares favour gathered ink: 100 pixels in one row give 10000, spread evenly over ten rows
  // only 1000.
  double slope = std::tan(degrees * kRadiansPerDegree);
  // The step is rounded down, so a sample can be almost twice kSkewSampleWidth wide, and this
  // bounds the shift. At 15 degrees it is about 428.7, and the offset of 429 keeps negative rows
  // inside the vector.
  double reach = std::abs(slope) * kSkewSampleWidth * 2;
  auto offset = static_cast<int>(reach) + 1;
  rows.assign(static_cast<std::size_t>(height + 2 * offset + 1), 0);
  for (const Point& p : ink) {
    auto row = static_cast<long>(std::lround(p.y - p.x * slope)) + offset;
    if (row >= 0 && row < static_cast<long>(rows.size())) ++rows[static_cast<std::size_t>(row)];
  }
  double sum = 0;
  for (std::uint32_t count : rows) sum += static_cast<double>(count) * count;
  return sum;
}

}  // namespace

OwnedGrey grey_copy(const ImageView& image) {
  OwnedGrey grey{image.width, image.height, {}};
  grey.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
  for (int y = 0; y < image.height; ++y) {
    const std::uint8_t* row = image.pixels + static_cast<std::ptrdiff_t>(y) * image.stride;
    std::uint8_t* out = grey.pixels.data() + static_cast<std::ptrdiff_t>(y) * image.width;
    if (image.bytes_per_pixel == 1) {
      std::copy(row, row + image.width, out);
      continue;
    }
    for (int x = 0; x < image.width; ++x) out[x] = grey_of(row + x * image.bytes_per_pixel);
  }
  return grey;
}

OwnedGrey turn_quarters(const OwnedGrey& image, int quarters) {
  // Brings negative and large counts into 0 to 3: -1 becomes 3, 5 becomes 1.
  quarters = ((quarters % 4) + 4) % 4;
  if (quarters == 0) return image;
  const int w = image.width, h = image.height;
  OwnedGrey out;
  out.width = quarters == 2 ? w : h;
  out.height = quarters == 2 ? h : w;
  out.pixels.resize(image.pixels.size());
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      int nx = 0, ny = 0;
      if (quarters == 1) {
        nx = h - 1 - y;
        ny = x;
      } else if (quarters == 2) {
        nx = w - 1 - x;
        ny = h - 1 - y;
      } else {
        nx = y;
        ny = w - 1 - x;
      }
      out.pixels[static_cast<std::size_t>(ny) * out.width + nx] =
          image.pixels[static_cast<std::size_t>(y) * w + x];
    }
  }
  return out;
}

OwnedGrey turn_degrees(const OwnedGrey& image, double degrees) {
  double radians = degrees * kRadiansPerDegree;
  double c = std::cos(radians), s = std::sin(radians);
  OwnedGrey out;
  // A 1000 × 800 picture turned by 10 degrees needs 1124 × 962.
  out.width = static_cast<int>(std::ceil(image.width * std::abs(c) + image.height * std::abs(s)));
  out.height = static_cast<int>(std::ceil(image.width * std::abs(s) + image.height * std::abs(c)));
  out.pixels.assign(static_cast<std::size_t>(out.width) * out.height, 255);
  const double cx = image.width / 2.0, cy = image.height / 2.0;
  const double ox = out.width / 2.0, oy = out.height / 2.0;
  for (int y = 0; y < out.height; ++y) {
    double dy = y + 0.5 - oy;
    for (int x = 0; x < out.width; ++x) {
      double dx = x + 0.5 - ox;
      // Where this pixel's centre comes from, between pixel centres.
      double sx = cx + dx * c + dy * s - 0.5;
      double sy = cy - dx * s + dy * c - 0.5;
      auto x0 = static_cast<int>(std::floor(sx));
      auto y0 = static_cast<int>(std::floor(sy));
      // Index -1 is let through because its neighbour at 0 is still in the picture, so the edge
      // blends into white. Points further out keep the white fill.
      if (x0 < -1 || y0 < -1 || x0 >= image.width || y0 >= image.height) continue;
      double fx = sx - x0, fy = sy - y0;
      auto at = [&](int px, int py) -> double {
        if (px < 0 || py < 0 || px >= image.width || py >= image.height) return 255;
        return image.pixels[static_cast<std::size_t>(py) * image.width + px];
      };
      double top = at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx;
      double bottom = at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx;
      out.pixels[static_cast<std::size_t>(y) * out.width + x] =
          static_cast<std::uint8_t>(std::lround(top * (1 - fy) + bottom * fy));
    }
  }
  return out;
}

double text_skew_degrees(const ImageView& image) {
  if (image.width <= 0 || image.height <= 0 || image.pixels == nullptr) return 0;
  // A page 2550 pixels wide gets step 3 and 850 samples a row. The same step serves both axes,
  // which leaves angles unchanged.
  const int step = std::max(1, image.width / kSkewSampleWidth);
  std::vector<Point> ink;
  for (int y = 0; y < image.height; y += step) {
    const std::uint8_t* row = image.pixels + static_cast<std::ptrdiff_t>(y) * image.stride;
    for (int x = 0; x < image.width; x += step) {
      const std::uint8_t* pixel = row + static_cast<std::ptrdiff_t>(x) * image.bytes_per_pixel;
      if ((image.bytes_per_pixel == 1 ? *pixel : grey_of(pixel)) < kInkLevel) {
        ink.push_back({static_cast<double>(x / step), static_cast<double>(y / step)});
      }
    }
  }
  if (ink.size() < kMinInkSamples) return 0;
  const int height = image.height / step + 1;
  std::vector<std::uint32_t> rows;
  // Only a strictly sharper angle replaces the start, so on a tie the coarse pass stays at 0 and
  // the fine pass at the coarse result.
  auto best_between = [&](double low, double high, double by, double start) {
    double best = start;
    double sharpest = row_sharpness(ink, start, height, rows);
    // Repeated adding of the step gathers rounding error; the small slack keeps the last angle
    // from being missed.
    for (double degrees = low; degrees <= high + 1e-9; degrees += by) {
      double sharpness = row_sharpness(ink, degrees, height, rows);
      if (sharpness > sharpest) {
        sharpest = sharpness;
        best = degrees;
      }
    }
    return best;
  };
  double coarse = best_between(-kMaxSkewDegrees, kMaxSkewDegrees, kCoarseStep, 0);
  double fine = best_between(coarse - kCoarseStep, coarse + kCoarseStep, kFineStep, coarse);
  // Around a coarse result of 15 the fine pass reaches 15.25, so the result is brought back into
  // range.
  return std::clamp(fine, -kMaxSkewDegrees, kMaxSkewDegrees);
}

RecognizedPage placed_back(const RecognizedPage& reading, const Turn& turn) {
  RecognizedPage page;
  page.width = turn.in_width;
  page.height = turn.in_height;
  for (const RecognizedWord& word : reading.words) {
    RecognizedWord moved;
    moved.confidence = word.confidence;
    moved.starts_line = word.starts_line;
    double top = turn.in_height, bottom = 0, left = turn.in_width, right = 0;
    for (const Glyph& glyph : word.glyphs) {
      double glyph_left = turn.in_width, glyph_right = 0;
      // A turn changes which corners lie outermost, so all four are carried back. After one
      // quarter turn of a 200 × 100 page, a glyph 10 to 20 across and 30 to 50 down returns as 30
      // to 50 across and 80 to 90 down. The vertical part only widens the word's box, as a glyph
      // keeps just left and right.
      for (Point corner : {Point{double(glyph.left), double(word.box.top)},
                           Point{double(glyph.right), double(word.box.top)},
                           Point{double(glyph.left), double(word.box.bottom)},
                           Point{double(glyph.right), double(word.box.bottom)}}) {
        Point p = placed(corner, turn);
        glyph_left = std::min(glyph_left, p.x);
        glyph_right = std::max(glyph_right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
      }
      left = std::min(left, glyph_left);
      right = std::max(right, glyph_right);
      moved.glyphs.push_back(
          {glyph.text, clamped(glyph_left, turn.in_width), clamped(glyph_right, turn.in_width)});
    }
    moved.box = {clamped(left, turn.in_width), clamped(top, turn.in_height),
                 clamped(right, turn.in_width), clamped(bottom, turn.in_height)};
    page.words.push_back(std::move(moved));
  }
  return page;
}

std::size_t confident_characters(const RecognizedPage& page) {
  std::size_t count = 0;
  for (const RecognizedWord& word : page.words) {
    // Uses the threshold of to_page_text, so words dropped there do not count here; a cluster of
    // several code points counts once.
    if (word.confidence >= kMinWordConfidence) count += word.glyphs.size();
  }
  return count;
}

}  // namespace qm::ocr
