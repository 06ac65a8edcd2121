/*
 * Turns the first page of a born-digital PDF into a scan and measures how many words are found
 * again on it. scanned_copy and turned_scan both render the page, turn the picture, encode it as
 * JPEG and let image_pdf wrap it in a one-page file without text. The first turns by quarters and
 * has the page's /Rotate entry undo that for display; the second turns by any angle onto a larger
 * white sheet. turned_rect applies that same angle to a word's rectangle, so that recall can
 * compare places on the turned sheet. A page that cannot be opened, rendered or encoded ends in a
 * std::runtime_error.
 */
#include "ocr/scan_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "pdf/document.h"
#include "pdf/jpeg.h"
#include "pdf/render.h"

namespace qm::testing {
namespace {

constexpr int kScanJpegQuality = 85;

// Feeds both known_text_page and known_words, so the two cannot drift apart. Tests count on what
// is in here: two SSNs, two email addresses, and "Jane Doe" and "budget" once each.
const std::vector<std::string>& lines() {
  static const std::vector<std::string> text = {
      "Claim record for Jane Doe, prepared by the records office in March.",
      "Contact: jane.doe@example.com or call the front desk tomorrow.",
      "Employee SSN 123-45-6789 was recorded on the intake form.",
      "Second contact: m.garcia@lawfirm.org with SSN 234-56-7890 on file.",
      "The quarterly report shows steady growth in every region we serve,",
      "and the board approved the budget for the coming year without changes.",
      "Payments were received on time, although two invoices remain open.",
      "Please return the signed agreement to our office before the deadline.",
      "Copies of the exhibits are enclosed for your review and comment.",
      "The witness described the meeting, the documents and the phone calls.",
      "Counsel for both parties agreed to extend discovery by thirty days.",
      "Nothing in this letter waives any right or remedy of our client.",
  };
  return text;
}

// The picture turned counter-clockwise by quarter turns: what a page that
// turns it clockwise for display must store.
pdf::RgbImage turned_back(const pdf::RgbImage& image, int quarter_turns) {
  // Copied pixel by pixel, because the source may lay out its rows differently; the result has
  // three bytes per pixel. With no turns this copy is the answer.
  pdf::RgbImage current = pdf::RgbImage::allocate(image.width, image.height, 3);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      std::memcpy(current.pixels.get() + y * current.stride + x * 3, image.at(x, y), 3);
    }
  }
  for (int turn = 0; turn < quarter_turns; ++turn) {
    pdf::RgbImage next = pdf::RgbImage::allocate(current.height, current.width, 3);
    for (int y = 0; y < next.height; ++y) {
      for (int x = 0; x < next.width; ++x) {
        // The right-hand column becomes the top row. For a picture 3 wide and 2 high, the new (0,
        // 0) takes the old (2, 0), and the result is 2 wide and 3 high.
        std::memcpy(next.pixels.get() + y * next.stride + x * 3,
                    current.at(current.width - 1 - y, x), 3);
      }
    }
    current = std::move(next);
  }
  return current;
}

std::string number(float value) {
  char buffer[32];
  // %g writes 612 as "612", without trailing zeros. It switches to exponents from a million up and
  // below 0.0001, which PDF does not accept as numbers, so values have to stay between those.
  std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(value));
  return buffer;
}

// One page showing the JPEG over its whole media box.
std::string image_pdf(const std::vector<std::uint8_t>& jpeg, int pixel_width, int pixel_height,
                      float width, float height, int rotation) {
  // An image fills the unit square in PDF; the matrix stretches that square to the page's width
  // and height.
  std::string content = "q " + number(width) + " 0 0 " + number(height) + " 0 0 cm /Im0 Do Q";
  // The position in this list fixes the object's number, index 0 being object 1. References such
  // as "5 0 R" rely on that order.
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + number(width) + " " + number(height) +
          "] /Rotate " + std::to_string(rotation) +
          " /Contents 4 0 R /Resources << /XObject << /Im0 5 0 R >> >> >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      "<< /Type /XObject /Subtype /Image /Width " + std::to_string(pixel_width) + " /Height " +
          std::to_string(pixel_height) +
          " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode /Length " +
          std::to_string(jpeg.size()) + " >>\nstream\n" + std::string(jpeg.begin(), jpeg.end()) +
          "\nendstream",
  };
  std::string out = "%PDF-1.7\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    // Taken before the object is written, because the cross-reference table has to point at the
    // first byte of "N 0 obj".
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  std::size_t xref = out.size();
  // One more entry than there are objects, for the free entry 0 that every table starts with.
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    char line[24];
    // An entry must be exactly 20 bytes long, as readers compute its place: 10 digits, a space, 5
    // digits, a space, the n, a space and the line break.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
         " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return out;
}

constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180;

// The sides of the sheet that holds a width × height picture turned by `degrees`.
std::pair<double, double> turned_sides(double width, double height, double degrees) {
  // Absolute values make the sides positive for any angle. At 90 degrees the cosine is 0 and the
  // sine 1, so 100 × 200 becomes 200 × 100.
  double c = std::abs(std::cos(degrees * kRadiansPerDegree));
  double s = std::abs(std::sin(degrees * kRadiansPerDegree));
  return {width * c + height * s, width * s + height * c};
}

// The picture turned clockwise about its centre onto a white sheet.
pdf::RgbImage turned_picture(const pdf::RgbImage& image, double degrees) {
  auto [sheet_width, sheet_height] = turned_sides(image.width, image.height, degrees);
  pdf::RgbImage out = pdf::RgbImage::allocate(static_cast<int>(std::lround(sheet_width)),
                                              static_cast<int>(std::lround(sheet_height)), 3);
  double c = std::cos(degrees * kRadiansPerDegree), s = std::sin(degrees * kRadiansPerDegree);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      // Walks over the sheet's pixels and looks up where each came from, so that none stays
      // unfilled. The 0.5 measures from the pixel's centre.
      double dx = x + 0.5 - out.width / 2.0, dy = y + 0.5 - out.height / 2.0;
      // The turn applied backwards, from sheet to picture, with the 0.5 taken off again to get an
      // index. turned_rect uses the forward form, so a change of sign here needs one there.
      double sx = image.width / 2.0 + dx * c + dy * s - 0.5;
      double sy = image.height / 2.0 - dx * s + dy * c - 0.5;
      // floor and not a plain cast, which rounds towards zero: -0.3 must give column -1 with a
      // fraction of 0.7, so that the picture's edge blends into the white.
      auto x0 = static_cast<int>(std::floor(sx)), y0 = static_cast<int>(std::floor(sy));
      double fx = sx - x0, fy = sy - y0;
      std::uint8_t* pixel = out.pixels.get() + y * out.stride + x * 3;
      for (int channel = 0; channel < 3; ++channel) {
        auto at = [&](int px, int py) -> double {
          // Everything outside the picture counts as white, which fills the sheet's corners.
          if (px < 0 || py < 0 || px >= image.width || py >= image.height) return 255;
          return image.at(px, py)[channel];
        };
        // Blends the four nearest pixels by closeness: with fx at 0.25, the left one counts for
        // 0.75 and the right one for 0.25.
        double top = at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx;
        double bottom = at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx;
        pixel[channel] = static_cast<std::uint8_t>(std::lround(top * (1 - fy) + bottom * fy));
      }
    }
  }
  return out;
}

}  // namespace

PageSpec known_text_page() {
  PageSpec page;
  // PDF measures y upwards from the bottom, so lines go down by subtraction: the first of the
  // twelve is at 720, the last at 522.
  float y = 720;
  for (const std::string& line : lines()) {
    page.text.push_back({.x = 72, .y = y, .size = 11, .text = line});
    y -= 18;
  }
  return page;
}

std::vector<std::string> known_words() {
  std::vector<std::string> words;
  for (const std::string& line : lines()) {
    std::istringstream in(line);
    // Splits at white space only, so punctuation stays on its word, as in "Doe,".
    for (std::string word; in >> word;) words.push_back(word);
  }
  return words;
}

std::string scanned_copy(const std::string& source, int dpi, int rotation) {
  auto document = pdf::Document::open(source);
  if (!document) throw std::runtime_error(document.error());
  auto page = document->load_page(0);
  if (!page) throw std::runtime_error(page.error());
  float width = page->width();
  float height = page->height();
  // A point is 1/72 inch, so a page 612 points wide at 300 dpi is rendered 2550 pixels wide.
  auto picture = pdf::render_page(*page, pdf::round_to_int(width / 72.0f * dpi));
  if (!picture) throw std::runtime_error(picture.error());

  // Expects a rotation in whole quarters, 0 to 270: the division drops any remainder.
  pdf::RgbImage stored = turned_back(*picture, rotation / 90);
  auto jpeg = pdf::encode_jpeg(stored, kScanJpegQuality);
  if (!jpeg) throw std::runtime_error(jpeg.error());
  bool sideways = rotation % 180 != 0;
  // The media box describes the page before /Rotate is applied. A 612 × 792 page stored for 90
  // degrees therefore gets a box of 792 × 612 and is shown upright at its old size.
  return image_pdf(*jpeg, stored.width, stored.height, sideways ? height : width,
                   sideways ? width : height, rotation);
}

std::string turned_scan(const std::string& source, int dpi, double degrees) {
  auto document = pdf::Document::open(source);
  if (!document) throw std::runtime_error(document.error());
  auto page = document->load_page(0);
  if (!page) throw std::runtime_error(page.error());
  auto picture = pdf::render_page(*page, pdf::round_to_int(page->width() / 72.0f * dpi));
  if (!picture) throw std::runtime_error(picture.error());
  pdf::RgbImage turned = turned_picture(*picture, degrees);
  auto jpeg = pdf::encode_jpeg(turned, kScanJpegQuality);
  if (!jpeg) throw std::runtime_error(jpeg.error());
  // The page grows with the sheet, so the letters keep their real size and the picture its dpi.
  // The rotation passed on is 0: the slant exists only in the pixels.
  float points_per_pixel = 72.0f / static_cast<float>(dpi);
  return image_pdf(*jpeg, turned.width, turned.height, turned.width * points_per_pixel,
                   turned.height * points_per_pixel, 0);
}

// Takes and returns fractions of the page, the result being the upright box around the four turned
// corners. At 90 degrees the left half of a page, (0, 0, 0.5, 1), becomes the top half, (0, 0, 1,
// 0.5).
pdf::Rect turned_rect(const pdf::Rect& rect, float width, float height, double degrees) {
  auto [sheet_width, sheet_height] = turned_sides(width, height, degrees);
  double c = std::cos(degrees * kRadiansPerDegree), s = std::sin(degrees * kRadiansPerDegree);
  // Each bound starts at the opposite edge of the sheet, so the first corner already replaces it.
  double left = sheet_width, top = sheet_height, right = 0, bottom = 0;
  for (auto [fx, fy] :
       {std::pair{rect.x, rect.y}, std::pair{rect.x + rect.w, rect.y},
        std::pair{rect.x, rect.y + rect.h}, std::pair{rect.x + rect.w, rect.y + rect.h}}) {
    double dx = fx * width - width / 2.0, dy = fy * height - height / 2.0;
    double x = sheet_width / 2.0 + dx * c - dy * s;
    double y = sheet_height / 2.0 + dx * s + dy * c;
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
  }
  return {static_cast<float>(left / sheet_width), static_cast<float>(top / sheet_height),
          static_cast<float>((right - left) / sheet_width),
          static_cast<float>((bottom - top) / sheet_height)};
}

std::string grey_page(float width, float height, int rotation) {
  return build_pdf(
      {{.width = width, .height = height, .rotate = rotation, .full_page_image = true}});
}

double recall(const std::vector<pdf::Word>& expected, const std::vector<pdf::Word>& found) {
  // Nothing expected counts as all found, which also avoids dividing by zero.
  if (expected.empty()) return 1.0;
  std::vector<bool> used(found.size(), false);
  int matched = 0;
  for (const pdf::Word& want : expected) {
    for (std::size_t i = 0; i < found.size(); ++i) {
      // Each found word can serve only once, so a repeated "the" needs as many matches as it has
      // places. Words found beyond those expected do not lower the result.
      if (!used[i] && found[i].text == want.text && pdf::overlap(found[i].rect, want.rect)) {
        used[i] = true;
        ++matched;
        break;
      }
    }
  }
  return static_cast<double>(matched) / static_cast<double>(expected.size());
}

}  // namespace qm::testing
