/*
 * Turns the optional arguments of a text-reading op into typed values, and its progress into an
 * event. Both argument readers ask given() first, so a missing or null key takes the default while
 * a present value of the wrong type is an error.
 */
#include "engine/reading_args.h"

namespace qm::engine {
namespace {

// Whether the optional key holds a value: Args::value fails only for a
// missing key, and null stands for the default too.
bool given(const Args& args, std::string_view key) {
  auto value = args.value(key);
  return value && !value->is_null();
}

}  // namespace

Result<ocr::ReadingChoice> reading_choice(const Args& args) {
  ocr::ReadingChoice choice;
  if (given(args, "ocr")) {
    auto read = args.boolean("ocr");
    if (!read) return fail(read.error());
    choice.scanned = *read ? ocr::ScannedPages::Read : ocr::ScannedPages::Skip;
  }
  if (given(args, "language")) {
    auto language = args.string("language");
    if (!language) return fail(language.error());
    choice.language = std::move(*language);
  }
  return choice;
}

Result<std::optional<std::pair<int, int>>> page_range(const Args& args) {
  if (!given(args, "pages")) return std::optional<std::pair<int, int>>{};
  Json pages = args.value("pages").value();
  std::optional<int> first;
  std::optional<int> end;
  if (pages.is_array() && pages.size() == 2) {
    first = json_integer<int>(pages[0]);
    end = json_integer<int>(pages[1]);
  }
  // Anything but two integers leaves first or end empty and fails here too. [0, 3] means pages 0,
  // 1 and 2, and [2, 2] passes as an empty range; [3, 1] and [-1, 2] are refused. The document's
  // page count is not checked here.
  if (!first || !end || *first < 0 || *end < *first) {
    return fail(args.invalid("pages", "expected [first, end] with 0 <= first <= end, found " +
                                          describe_json_value(pages)));
  }
  return std::optional{std::pair{*first, *end}};
}

Json reading_event(const std::string& path, const ocr::ReadingProgress& progress) {
  return Json{{"path", path}, {"page", progress.read}, {"pages", progress.total}};
}

}  // namespace qm::engine
