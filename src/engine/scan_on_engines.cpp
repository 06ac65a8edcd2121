#include "engine/scan_on_engines.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "detect/name_hits.h"
#include "engine/request_set.h"
#include "pdf/doc_info.h"

namespace qm::engine {
namespace {

// Below this many pages a range is not worth an engine's opening the
// document: a page with a text layer scans in milliseconds. A page the
// recogniser must read takes seconds, so a scanned document splits by page.
constexpr int kMinRangePages = 25;
constexpr int kMinReadRangePages = 1;
// Ranges per engine: more, smaller ranges even out engines that run at
// different speeds (a neighbour's load, pages that need reading).
constexpr int kRangesPerEngine = 4;
constexpr std::string_view kNotNeeded = "not needed after an earlier range failed";
// The scan names pages by 16-bit numbers and stops there.
constexpr int kPageLimit = 0x10000;

std::vector<std::pair<int, int>> page_ranges(int pages, std::size_t engines, int min_pages) {
  int count = std::clamp(pages / min_pages, 1, static_cast<int>(engines) * kRangesPerEngine);
  std::vector<std::pair<int, int>> ranges;
  for (int index = 0; index < count; ++index) {
    int first = static_cast<int>(std::int64_t{pages} * index / count);
    int end = static_cast<int>(std::int64_t{pages} * (index + 1) / count);
    ranges.emplace_back(first, end);
  }
  return ranges;
}

std::string_view body_text(const EngineAnswer& answer) {
  return {reinterpret_cast<const char*>(answer.body.data()), answer.body.size()};
}

bool ended_at_unloadable_page(const Json& value) {
  if (!value.is_object()) return false;
  auto flag = value.find("stopped_early");
  return flag != value.end() && flag->is_boolean() && flag->get<bool>();
}

// The document's pages by its own count; nothing when the engine cannot
// tell, and the scan itself then says why.
std::optional<pdf::DocShape> document_shape(EnginePool& pool, const Json& args) {
  auto path = args.find("path");
  if (path == args.end() || !path->is_string()) return std::nullopt;
  auto shape = pool.run({"doc_shape", {{"path", *path}}, {}});
  if (!shape) return std::nullopt;
  const Json& value = shape->value;
  if (!value.is_object() || !value.contains("pages")) return std::nullopt;
  auto pages = json_integer<int>(value["pages"]);
  auto scanned = value.find("scanned");
  if (!pages || scanned == value.end() || !scanned->is_boolean()) return std::nullopt;
  return pdf::DocShape{std::clamp(*pages, 0, kPageLimit), scanned->get<bool>()};
}

// The fewest pages a range should hold for this scan.
int min_range_pages(const pdf::DocShape& shape, const Json& args) {
  auto ocr = args.find("ocr");
  bool reads = ocr == args.end() || !ocr->is_boolean() || ocr->get<bool>();
  return shape.scanned && reads ? kMinReadRangePages : kMinRangePages;
}

// The recogniser's progress over all ranges: pages read so far against the
// pages each range has said it will read, or, before it has said, the
// pages it is expected to read: all of them in a scanned document.
class ReadingProgress {
 public:
  ReadingProgress(std::vector<int> expected, ProgressCallback on_progress)
      : read_(expected.size()), total_(std::move(expected)), on_progress_(std::move(on_progress)) {}

  ProgressCallback for_range(std::size_t range) {
    if (!on_progress_) return {};
    return [this, range](const Json& event) {
      auto read = event.find("page");
      auto total = event.find("pages");
      if (read == event.end() || total == event.end()) return;
      Json joined = event;
      std::lock_guard lock(mutex_);
      read_[range] = json_integer<int>(*read).value_or(read_[range]);
      total_[range] = json_integer<int>(*total).value_or(total_[range]);
      int all_read = 0;
      int all_total = 0;
      for (std::size_t i = 0; i < read_.size(); ++i) {
        all_read += read_[i];
        all_total += std::max(read_[i], total_[i]);
      }
      joined["page"] = all_read;
      joined["pages"] = all_total;
      on_progress_(joined);
    };
  }

 private:
  std::mutex mutex_;
  std::vector<int> read_;   // under mutex_
  std::vector<int> total_;  // under mutex_
  ProgressCallback on_progress_;
};

// The words of the sure names every range found.
std::set<std::string> sure_name_words(
    const std::vector<std::optional<Outcome<EngineAnswer>>>& answers) {
  std::set<std::string> words;
  for (const auto& answer : answers) {
    const Json& value = (**answer).value;
    if (!value.is_object() || !value.contains("name_words")) continue;
    for (const Json& word : value["name_words"]) {
      if (word.is_string()) words.insert(word.get<std::string>());
    }
  }
  return words;
}

// The hits, as a JSON array's text, of the names a range left waiting:
// sure where all their words are part of a sure name that any range
// found, else as their own evidence makes them.
std::string settled_names(const Json& value, const std::set<std::string>& sure) {
  if (!value.is_object() || !value.contains("name_echoes")) return {};
  Json hits = Json::array();
  for (const Json& echo : value["name_echoes"]) {
    if (!echo.is_object() || !echo.contains("hit") || !echo.contains("words")) continue;
    Json hit = echo["hit"];
    std::vector<std::string> words;
    for (const Json& word : echo["words"]) {
      if (word.is_string()) words.push_back(word.get<std::string>());
    }
    if (!hit.is_object() || !hit.contains("conf") || !hit["conf"].is_number()) continue;
    auto confidence = detect::settled_confidence(words, hit["conf"].get<float>(), sure);
    if (!confidence) continue;
    hit["conf"] = *confidence;
    hits.push_back(std::move(hit));
  }
  return hits.empty() ? std::string() : hits.dump();
}

}  // namespace

std::vector<std::uint8_t> join_json_arrays(const std::vector<std::string_view>& arrays) {
  std::vector<std::string_view> items;
  std::size_t size = 2;
  for (std::string_view array : arrays) {
    if (array.size() < 2) continue;
    std::string_view inside = array.substr(1, array.size() - 2);
    if (inside.empty()) continue;
    items.push_back(inside);
    size += inside.size() + 1;
  }
  std::vector<std::uint8_t> joined(size);
  std::size_t filled = 0;
  auto append = [&](std::string_view text) {
    std::memcpy(joined.data() + filled, text.data(), text.size());
    filled += text.size();
  };
  append("[");
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) append(",");
    append(items[i]);
  }
  append("]");
  joined.resize(filled);
  return joined;
}

Outcome<EngineAnswer> scan_on_engines(EnginePool& pool, const Json& args,
                                      ProgressCallback on_progress) {
  auto whole = [&] { return pool.run({"scan", args, {}}, on_progress); };
  if (pool.size() < 2 || !args.is_object() || args.contains("pages")) return whole();
  auto shape = document_shape(pool, args);
  if (!shape) return whole();
  int min_pages = min_range_pages(*shape, args);
  if (shape->pages < 2 * min_pages) return whole();

  auto ranges = page_ranges(shape->pages, pool.size(), min_pages);
  std::vector<int> expected;
  for (auto [first, end] : ranges) expected.push_back(shape->scanned ? end - first : 0);
  ReadingProgress progress(std::move(expected), std::move(on_progress));
  std::vector<std::optional<Outcome<EngineAnswer>>> answers(ranges.size());
  {
    RequestSet requests(pool, {});
    for (std::size_t range = 0; range < ranges.size(); ++range) {
      Json range_args = args;
      range_args["pages"] = {ranges[range].first, ranges[range].second};
      requests.submit(range, {"scan", std::move(range_args), {}}, progress.for_range(range));
    }
    while (requests.outstanding() > 0) {
      auto [range, answer] = requests.next();
      if (!answers[range]) answers[range] = std::move(answer);
      // What follows a failed range no longer matters; what precedes it
      // may still fail first.
      if (!*answers[range]) {
        for (std::size_t later = range + 1; later < ranges.size(); ++later) {
          if (answers[later]) continue;
          answers[later] = fail(std::string(kNotNeeded));
          requests.cancel(later);
        }
      }
    }
  }
  // A page that cannot be loaded ends a scan of the whole document, so
  // what later ranges found beyond it is dropped.
  // A name found in one range makes the same words names in the others:
  // each range's echoes of it follow that range's hits.
  for (const auto& answer : answers) {
    if (!*answer) return failure(answer->error());
  }
  std::set<std::string> sure = sure_name_words(answers);
  std::vector<std::string> echoed(answers.size());
  std::vector<std::string_view> hits;
  for (std::size_t range = 0; range < answers.size(); ++range) {
    const EngineAnswer& answer = **answers[range];
    hits.push_back(body_text(answer));
    echoed[range] = settled_names(answer.value, sure);
    hits.push_back(echoed[range]);
    if (ended_at_unloadable_page(answer.value)) break;
  }
  return EngineAnswer{nullptr, join_json_arrays(hits)};
}

}  // namespace qm::engine
