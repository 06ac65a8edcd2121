/*
 * Turns the records exchanged with steps into JSON and back: paths, hidden pages, expected files,
 * parts of a check and verdicts. Writers and readers come in pairs that must agree on field names,
 * so a change to one needs the same change in the other. The readers accept nothing unchecked:
 * they collect fields through FieldReader, ask ok() before following a pointer, then test ranges
 * and nested values. The first problem found ends the reading with a message that names its place.
 */
#include "produce/production_json.h"

#include <iterator>
#include <limits>
#include <optional>
#include <string_view>

#include "util/json_fields.h"
#include "util/unicode.h"

namespace qm::produce {
namespace {

// One item of another type refuses the whole list, so no string is dropped unnoticed. `what` opens
// the message to show which list it was.
Result<std::vector<std::string>> strings_from(const Json& value, std::string_view what) {
  if (!value.is_array()) return fail(std::string(what) + ": expected an array of strings");
  std::vector<std::string> strings;
  for (const Json& item : value) {
    if (!item.is_string()) return fail(std::string(what) + ": expected an array of strings");
    strings.push_back(item.get<std::string>());
  }
  return strings;
}

// The four names must match what pdf::to_json writes, since the boxes of a hidden page are written
// with it.
Result<pdf::Rect> rect_from(const Json& value) {
  FieldReader fields(value, "box");
  pdf::Rect rect{fields.f32("x"), fields.f32("y"), fields.f32("w"), fields.f32("h")};
  if (!fields.ok()) return fail(fields.error());
  return rect;
}

// Both arrays must be there, though either may be empty. They are followed only after ok() has
// passed.
Result<RedactedPage> redacted_page_from(const Json& value) {
  FieldReader fields(value, "hidden page");
  const Json* boxes = fields.array("boxes");
  const Json* strings = fields.array("strings");
  if (!fields.ok()) return fail(fields.error());
  RedactedPage page;
  for (const Json& box : *boxes) {
    auto rect = rect_from(box);
    if (!rect) return fail(rect.error());
    page.boxes.push_back(*rect);
  }
  auto texts = strings_from(*strings, "hidden page `strings`");
  if (!texts) return fail(texts.error());
  page.strings = std::move(*texts);
  return page;
}

constexpr char kHexDigits[] = "0123456789abcdef";

// Takes just the lower-case digits that kHexDigits writes: `c` gives 12, while `C` gives -1 and so
// refuses the path.
int hex_value(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  return -1;
}

// The checks by name, in the order of Check.
constexpr std::string_view kCheckNames[] = {
    "readable",         "fingerprint",      "page_count", "annotations", "interactive_content",
    "text_under_boxes", "redacted_strings", "dark_boxes", "slip_sheets", "hidden_data",
};
// Ties the table's length to HiddenData as the last check. It does not notice two names in the
// wrong order, and a check added after HiddenData needs this line changed along with the table.
static_assert(std::size(kCheckNames) == static_cast<std::size_t>(Check::HiddenData) + 1);

// A name's place in the table is the value of its Check, so `page_count`, at index 2, becomes the
// third one.
std::optional<Check> check_named(std::string_view name) {
  for (std::size_t check = 0; check < std::size(kCheckNames); ++check) {
    if (kCheckNames[check] == name) return static_cast<Check>(check);
  }
  return std::nullopt;
}

}  // namespace

Json path_to_json(const std::filesystem::path& path) {
  // Binding native() to a std::string works where paths are made of char, as on POSIX systems.
  const std::string& text = path.native();
  // Text that valid_utf8 leaves unchanged travels as a plain string. Other names go as hex so that
  // no byte is lost: the bytes 61 FF become {"hex": "61ff"}.
  if (valid_utf8(text) == text) return text;
  std::string hex;
  // Read as unsigned because a byte above 0x7F could be negative as a plain char, and the shift
  // would then give an index outside the table.
  for (unsigned char byte : text) {
    hex += kHexDigits[byte >> 4];
    hex += kHexDigits[byte & 0xF];
  }
  return {{"hex", hex}};
}

Result<std::filesystem::path> path_from_json(const Json& value) {
  if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    if (text.find('\0') != std::string::npos) return fail("a path: holds a NUL");
    return std::filesystem::path(text);
  }
  auto hex = value.is_object() ? value.find("hex") : value.end();
  if (!value.is_object() || hex == value.end() || !hex->is_string()) {
    return fail("a path: expected a string or {\"hex\": …}");
  }
  const std::string& digits = hex->get_ref<const std::string&>();
  std::string bytes;
  // Stops before a lone last digit, which the length test after the loop refuses. For `61ff` the
  // pairs give 6 * 16 + 1 = 97 and 15 * 16 + 15 = 255.
  for (std::size_t at = 0; at + 1 < digits.size(); at += 2) {
    int high = hex_value(digits[at]);
    int low = hex_value(digits[at + 1]);
    if (high < 0 || low < 0) return fail("a path: not hexadecimal");
    bytes += static_cast<char>(high * 16 + low);
  }
  if (digits.size() % 2 != 0) return fail("a path: not hexadecimal");
  // The system would cut the path at a NUL, so what is used would differ
  // from what was sent.
  if (bytes.find('\0') != std::string::npos) return fail("a path: holds a NUL");
  return std::filesystem::path(bytes);
}

Json to_json(const HiddenPages& pages) {
  Json out = Json::array();
  for (const auto& [index, page] : pages) {
    Json boxes = Json::array();
    for (const pdf::Rect& box : page.boxes) boxes.push_back(pdf::to_json(box));
    // Each page is a pair of index and content, which keeps the pages in order and the index a
    // number.
    out.push_back(Json::array({index, {{"boxes", std::move(boxes)}, {"strings", page.strings}}}));
  }
  return out;
}

Result<HiddenPages> hidden_pages_from_json(const Json& value) {
  if (!value.is_array()) return fail("hidden pages: expected an array");
  HiddenPages pages;
  for (const Json& entry : value) {
    // The shape is tested before entry[0] is read. The index must fit 16 bits, so [70000, {}] is
    // refused and not cut down to a smaller page.
    auto index = entry.is_array() && entry.size() == 2 ? json_integer<std::uint16_t>(entry[0])
                                                       : std::nullopt;
    if (!index) return fail("hidden pages: expected [page index, page] pairs");
    auto page = redacted_page_from(entry[1]);
    if (!page) return fail(page.error());
    pages.emplace_back(*index, std::move(*page));
  }
  return pages;
}

// The redacted pages travel under the name `hidden`, which the reader below expects.
Json to_json(const ExpectedFile& file) {
  return {{"path", path_to_json(file.path)},
          {"sha256", file.sha256},
          {"pages", file.pages},
          {"redactions", file.redactions},
          {"source_strings", file.source_strings},
          {"hidden", to_json(file.redacted_pages)},
          {"slip_sheets", file.slip_sheets}};
}

Result<ExpectedFile> expected_file_from_json(const Json& value) {
  FieldReader fields(value, "expected file");
  ExpectedFile file;
  const Json* path = fields.member("path");
  file.sha256 = fields.string("sha256");
  std::uint32_t pages = fields.u32("pages");
  file.redactions = fields.u32("redactions");
  const Json* strings = fields.array("source_strings");
  const Json* hidden = fields.array("hidden");
  if (!fields.ok()) return fail(fields.error());
  auto exact_path = path_from_json(*path);
  if (!exact_path) return fail("expected file `path`: " + exact_path.error());
  file.path = std::move(*exact_path);
  // The count is read as unsigned but kept as an int, so a larger value would turn negative in the
  // cast.
  if (pages > static_cast<std::uint32_t>(std::numeric_limits<int>::max())) {
    return fail("expected file `pages`: too many");
  }
  file.pages = static_cast<int>(pages);
  auto source_strings = strings_from(*strings, "expected file `source_strings`");
  if (!source_strings) return fail(source_strings.error());
  file.source_strings = std::move(*source_strings);
  auto redacted = hidden_pages_from_json(*hidden);
  if (!redacted) return fail(redacted.error());
  file.redacted_pages = std::move(*redacted);
  // Slip sheets may be absent and then count as none. They are read after the first ok(), which is
  // why ok() is asked once more before returning.
  for (const Json& page : fields.array_or_empty("slip_sheets")) {
    auto index = json_integer<std::int32_t>(page);
    if (!index) return fail("expected file `slip_sheets`: expected page indexes");
    file.slip_sheets.push_back(*index);
  }
  if (!fields.ok()) return fail(fields.error());
  return file;
}

Json to_json(const CheckPart& part) {
  return {{"first", part.first}, {"end", part.end}, {"whole_file", part.whole_file}};
}

Result<CheckPart> check_part_from_json(const Json& value) {
  FieldReader fields(value, "check part");
  std::uint32_t first = fields.u32("first");
  std::uint32_t end = fields.u32("end");
  bool whole_file = fields.boolean("whole_file");
  if (!fields.ok()) return fail(fields.error());
  constexpr auto kMost = static_cast<std::uint32_t>(std::numeric_limits<int>::max());
  // `end` is not included, so equal bounds are allowed and mean no pages. Limiting `end` limits
  // `first` as well, so both casts keep their value.
  if (first > end || end > kMost) return fail("check part: pages out of order or too many");
  return CheckPart{static_cast<int>(first), static_cast<int>(end), whole_file};
}

Json to_json(const FileVerdict& verdict) {
  Json value = {{"name", verdict.name},
                {"pages", verdict.pages},
                {"redactions", verdict.redactions},
                {"sha256_matches", verdict.sha256_matches},
                {"annotations", verdict.annotations},
                {"characters", verdict.characters},
                {"under_boxes", verdict.under_boxes},
                {"strings_found", verdict.strings_found},
                {"darkest_box", nullptr},
                {"hidden_data", verdict.hidden_data},
                {"failure", nullptr}};
  // The darkest box and the failure are written as null when there is none, because the reader
  // asks for both fields and takes null as the sign for nothing found.
  if (verdict.darkest_box) value["darkest_box"] = *verdict.darkest_box;
  if (verdict.failure) {
    // The check goes by name and not by number, so the message can be read without knowing the
    // order of Check.
    value["failure"] = {{"check", kCheckNames[static_cast<std::size_t>(verdict.failure->first)]},
                        {"what", verdict.failure->second}};
  }
  return value;
}

Result<FileVerdict> file_verdict_from_json(const Json& value) {
  FieldReader fields(value, "file verdict");
  FileVerdict verdict;
  verdict.name = fields.string("name");
  verdict.pages = fields.u32("pages");
  verdict.redactions = fields.u32("redactions");
  verdict.sha256_matches = fields.boolean("sha256_matches");
  verdict.annotations = static_cast<int>(fields.u32("annotations"));
  verdict.characters = fields.u64("characters");
  verdict.under_boxes = fields.u64("under_boxes");
  verdict.strings_found = fields.u64("strings_found");
  verdict.hidden_data = fields.u64("hidden_data");
  const Json* darkest = fields.member("darkest_box");
  const Json* failure = fields.member("failure");
  if (!fields.ok()) return fail(fields.error());
  // Catches a count too large for an int, which the cast above has made negative: 4294967295
  // arrives here as -1.
  if (verdict.annotations < 0) return fail("file verdict `annotations`: too many");
  if (darkest->is_number()) {
    verdict.darkest_box = darkest->get<double>();
  } else if (!darkest->is_null()) {
    return fail("file verdict `darkest_box`: expected a number or null");
  }
  // The nested object gets a reader of its own, so a problem inside it is reported as belonging to
  // `failure`.
  if (!failure->is_null()) {
    FieldReader failed(*failure, "file verdict `failure`");
    std::string check_name = failed.string("check");
    std::string what = failed.string("what");
    if (!failed.ok()) return fail(failed.error());
    auto check = check_named(check_name);
    // An unknown name refuses the whole verdict. Dropping just the failure would make a file that
    // failed a check look as if it had passed.
    if (!check) return fail("file verdict `failure`: no check named " + check_name);
    verdict.failure = {*check, std::move(what)};
  }
  return verdict;
}

}  // namespace qm::produce
