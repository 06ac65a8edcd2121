/*
 * Turns one page's reading into the bytes of a cache file and back. Writing builds a compact JSON
 * body from the key and the words, then puts a header line with the body's SHA-256 before it.
 * Reading checks size and header, digest, key and picture size in that order, then the words,
 * whose coordinates must lie within that picture. The first check that fails gives up the whole
 * entry, so a caller never gets part of a page.
 */
#include "ocr/cache_entry.h"

#include <algorithm>

#include "ocr/language.h"
#include "ocr/page_image.h"
#include "pdf/fingerprint.h"
#include "util/json.h"
#include "util/unicode.h"

namespace qm::ocr {
namespace {

// The trailing space belongs to the prefix: the digest starts right after it. Entries with another
// number here fail to decode, so a change to the JSON layout needs a new number.
constexpr std::string_view kHeaderStart = "quillmarch-ocr-cache 1 ";
constexpr std::size_t kDigestLength = 64;
constexpr std::size_t kMaxVersionLength = 32;
constexpr int kMaxPage = 0xFFFF;
constexpr int kMaxImageSide = 65535;
constexpr int kMaxConfidence = 100;

// Also true for empty text, so the length must be checked as well, as usable_key does. Capitals
// are refused, so one digest has one spelling and one file name.
bool lower_hex(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool version_text(std::string_view text) {
  return !text.empty() && text.size() <= kMaxVersionLength &&
         std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                  c == '.' || c == '-' || c == '_';
         });
}

Json key_json(const CacheKey& key) {
  Json out = Json::object();
  out["sha256"] = key.file_sha256;
  out["page"] = key.page;
  out["dpi"] = key.dpi;
  out["language"] = key.language;
  out["recognizer"] = key.recognizer_version;
  return out;
}

// Edges lie flat, two per glyph: glyphs spanning 10 to 18 and 20 to 27 give "x" as [10,18,20,27].
// BodyReader::word looks up the same short names, so the two must change together.
Json word_json(const RecognizedWord& word) {
  Json glyphs = Json::array();
  Json edges = Json::array();
  for (const Glyph& glyph : word.glyphs) {
    glyphs.push_back(glyph.text);
    edges.push_back(glyph.left);
    edges.push_back(glyph.right);
  }
  Json out = Json::object();
  out["c"] = word.confidence;
  out["n"] = word.starts_line;
  out["b"] = Json::array({word.box.left, word.box.top, word.box.right, word.box.bottom});
  out["g"] = std::move(glyphs);
  out["x"] = std::move(edges);
  return out;
}

// Reading the body: any rule broken gives nothing.
class BodyReader {
 public:
  BodyReader(int width, int height) : width_(width), height_(height) {}

  std::optional<RecognizedWord> word(const Json& value) const {
    if (!value.is_object()) return std::nullopt;
    auto confidence = integer(value, "c", 0, kMaxConfidence);
    auto starts_line = value.find("n");
    auto box = pixel_box(value);
    auto glyphs = value.find("g");
    auto edges = value.find("x");
    // The edge count must be exactly twice the glyph count, which keeps the indexes 2i and 2i+1 in
    // the loop below within the array.
    if (!confidence || starts_line == value.end() || !starts_line->is_boolean() || !box ||
        glyphs == value.end() || !glyphs->is_array() || glyphs->empty() || edges == value.end() ||
        !edges->is_array() || edges->size() != 2 * glyphs->size()) {
      return std::nullopt;
    }
    RecognizedWord word;
    word.confidence = *confidence;
    word.starts_line = starts_line->get<bool>();
    word.box = *box;
    for (std::size_t i = 0; i < glyphs->size(); ++i) {
      auto glyph = this->glyph((*glyphs)[i], (*edges)[2 * i], (*edges)[2 * i + 1]);
      if (!glyph) return std::nullopt;
      word.glyphs.push_back(std::move(*glyph));
    }
    return word;
  }

 private:
  static std::optional<int> integer(const Json& object, const char* name, int least, int most) {
    auto found = object.find(name);
    if (found == object.end()) return std::nullopt;
    return bounded(*found, least, most);
  }

  static std::optional<int> bounded(const Json& value, int least, int most) {
    auto number = json_integer<int>(value);
    if (!number || *number < least || *number > most) return std::nullopt;
    return number;
  }

  std::optional<PixelBox> pixel_box(const Json& word) const {
    auto found = word.find("b");
    if (found == word.end() || !found->is_array() || found->size() != 4) return std::nullopt;
    // Both limits are included: on a page 100 pixels wide a right edge of 100 passes and 101
    // fails. A box of no width or height passes too.
    auto left = bounded((*found)[0], 0, width_);
    auto top = bounded((*found)[1], 0, height_);
    auto right = bounded((*found)[2], 0, width_);
    auto bottom = bounded((*found)[3], 0, height_);
    if (!left || !top || !right || !bottom || *right < *left || *bottom < *top) return std::nullopt;
    return PixelBox{*left, *top, *right, *bottom};
  }

  std::optional<Glyph> glyph(const Json& text, const Json& left, const Json& right) const {
    if (!text.is_string()) return std::nullopt;
    const auto& value = text.get_ref<const std::string&>();
    // The order matters: has_white_space steps through code points, so it runs only on text
    // already found to be valid UTF-8.
    if (value.empty() || valid_utf8(value) != value || has_white_space(value)) return std::nullopt;
    auto from = bounded(left, 0, width_);
    auto to = bounded(right, 0, width_);
    if (!from || !to || *to < *from) return std::nullopt;
    return Glyph{value, *from, *to};
  }

  static bool has_white_space(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
      if (is_white_space(next_code_point(text, at))) return true;
    }
    return false;
  }

  int width_;
  int height_;
};

std::optional<RecognizedPage> read_body(std::string_view body, const CacheKey& key) {
  auto parsed = parse_json(body);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const Json& root = *parsed;
  auto stored_key = root.find("key");
  // The file name carries the key too, but a file renamed to another entry's name still passes the
  // digest check and is stopped here.
  if (stored_key == root.end() || *stored_key != key_json(key)) return std::nullopt;

  auto width = root.find("width");
  auto height = root.find("height");
  auto words = root.find("words");
  if (width == root.end() || height == root.end() || words == root.end() || !words->is_array()) {
    return std::nullopt;
  }
  auto w = json_integer<int>(*width);
  auto h = json_integer<int>(*height);
  if (!w || !h || *w < 1 || *h < 1 || *w > kMaxImageSide || *h > kMaxImageSide) {
    return std::nullopt;
  }

  RecognizedPage page;
  page.width = *w;
  page.height = *h;
  BodyReader reader(*w, *h);
  page.words.reserve(words->size());
  for (const Json& value : *words) {
    auto word = reader.word(value);
    if (!word) return std::nullopt;
    page.words.push_back(std::move(*word));
  }
  return page;
}

}  // namespace

bool usable_key(const CacheKey& key) {
  return key.file_sha256.size() == kDigestLength && lower_hex(key.file_sha256) && key.page >= 0 &&
         key.page <= kMaxPage && key.dpi >= kMinDpi && key.dpi <= kMaxDpi &&
         valid_language(key.language) && version_text(key.recognizer_version);
}

// A usable key gives at most 177 characters plus the digits of the dpi, under Linux's 255-byte
// limit for a file name. The language cannot hold a hyphen, so those of the version, which comes
// last, cause no ambiguity.
std::string entry_file_name(const CacheKey& key) {
  return key.file_sha256 + "-p" + std::to_string(key.page) + "-" + std::to_string(key.dpi) +
         "dpi-" + key.language + "-" + key.recognizer_version + ".ocr";
}

std::string encode_entry(const CacheKey& key, const RecognizedPage& page) {
  Json words = Json::array();
  for (const RecognizedWord& word : page.words) words.push_back(word_json(word));
  Json body = Json::object();
  body["key"] = key_json(key);
  body["width"] = page.width;
  body["height"] = page.height;
  body["words"] = std::move(words);
  std::string text = to_compact(body);
  // The digest covers exactly these bytes, so nothing may follow them, not even a final newline.
  return std::string(kHeaderStart) + pdf::sha256_hex(text) + "\n" + text;
}

std::optional<RecognizedPage> decode_entry(std::string_view bytes, const CacheKey& key) {
  constexpr std::size_t kHeaderLength = kHeaderStart.size() + kDigestLength + 1;
  // The prefix's 23 bytes, the digest's 64 and the newline make 88. The length test comes first
  // because the index and the substr calls below rely on it.
  if (bytes.size() > kMaxEntryBytes || bytes.size() < kHeaderLength ||
      !bytes.starts_with(kHeaderStart) || bytes[kHeaderLength - 1] != '\n') {
    return std::nullopt;
  }
  std::string_view digest = bytes.substr(kHeaderStart.size(), kDigestLength);
  std::string_view body = bytes.substr(kHeaderLength);
  if (pdf::sha256_hex(body) != digest) return std::nullopt;
  return read_body(body, key);
}

}  // namespace qm::ocr
