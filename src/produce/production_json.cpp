#include "produce/production_json.h"

#include <limits>

#include "util/json_fields.h"

namespace qm::produce {
namespace {

Result<std::vector<std::string>> strings_from(const Json& value, std::string_view what) {
  if (!value.is_array()) return fail(std::string(what) + ": expected an array of strings");
  std::vector<std::string> strings;
  for (const Json& item : value) {
    if (!item.is_string()) return fail(std::string(what) + ": expected an array of strings");
    strings.push_back(item.get<std::string>());
  }
  return strings;
}

Result<pdf::Rect> rect_from(const Json& value) {
  FieldReader fields(value, "box");
  pdf::Rect rect{fields.f32("x"), fields.f32("y"), fields.f32("w"), fields.f32("h")};
  if (!fields.ok()) return fail(fields.error());
  return rect;
}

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

}  // namespace

Json to_json(const HiddenPages& pages) {
  Json out = Json::array();
  for (const auto& [index, page] : pages) {
    Json boxes = Json::array();
    for (const pdf::Rect& box : page.boxes) boxes.push_back(pdf::to_json(box));
    out.push_back(Json::array({index, {{"boxes", std::move(boxes)}, {"strings", page.strings}}}));
  }
  return out;
}

Result<HiddenPages> hidden_pages_from_json(const Json& value) {
  if (!value.is_array()) return fail("hidden pages: expected an array");
  HiddenPages pages;
  for (const Json& entry : value) {
    auto index = entry.is_array() && entry.size() == 2 ? json_integer<std::uint16_t>(entry[0])
                                                       : std::nullopt;
    if (!index) return fail("hidden pages: expected [page index, page] pairs");
    auto page = redacted_page_from(entry[1]);
    if (!page) return fail(page.error());
    pages.emplace_back(*index, std::move(*page));
  }
  return pages;
}

Json to_json(const ExpectedFile& file) {
  return {{"path", file.path.string()},
          {"sha256", file.sha256},
          {"pages", file.pages},
          {"redactions", file.redactions},
          {"source_strings", file.source_strings},
          {"hidden", to_json(file.redacted_pages)}};
}

Result<ExpectedFile> expected_file_from_json(const Json& value) {
  FieldReader fields(value, "expected file");
  ExpectedFile file;
  file.path = fields.string("path");
  file.sha256 = fields.string("sha256");
  std::uint32_t pages = fields.u32("pages");
  file.redactions = fields.u32("redactions");
  const Json* strings = fields.array("source_strings");
  const Json* hidden = fields.array("hidden");
  if (!fields.ok()) return fail(fields.error());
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
  return file;
}

}  // namespace qm::produce
