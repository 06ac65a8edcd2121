/*
 * Tests the values of a job that has already been read and reports the first one outside its
 * limits, without changing the job. check_job goes through the documents, then the numbering, then
 * the output folder; the helpers return either success or an error that begins with the record and
 * member, built by field(). check_numbering stands apart because it needs the page total.
 */
#include "produce/job_limits.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string_view>

#include "util/unicode.h"

namespace qm::produce {
namespace {

std::string field(std::string_view record, std::string_view key) {
  return std::string(record) + " `" + std::string(key) + "`: ";
}

Result<void> check_text(std::string_view record, std::string_view key, std::string_view text) {
  // The view carries its own length, so a NUL in the middle is found and does not end the search.
  if (text.find('\0') == std::string_view::npos) return {};
  return fail(field(record, key) + "contains a NUL character");
}

std::string code_point_text(char32_t c) {
  // Room enough for any value: "U+", at most eight hexadecimal digits and the closing NUL take 11
  // bytes. U+0014 prints as "U+0014", padded to four digits.
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

// A stamped text holds no control character: the page cannot print one,
// and the DAT load file uses U+0014 as its separator, so a label holding
// it would split its row and name a file that does not exist.
Result<void> check_printed_text(std::string_view key, std::string_view text) {
  // Runs before the search for control characters, so a NUL gets the same message here as in the
  // other texts.
  if (auto valid = check_text("bates", key, text); !valid) return valid;
  auto control = first_control(text);
  if (!control) return {};
  return fail(field("bates", key) + "contains a control character (" + code_point_text(*control) +
              ")");
}

std::string number_text(float value) {
  return to_compact(Json(value));
}

Result<void> check_range(std::string_view key, float value, float low, float high,
                         std::string_view unit) {
  // Both ends are allowed. NaN fails both comparisons and so is refused, which a test written as
  // "below low or above high" would let through.
  if (value >= low && value <= high) return {};
  return fail(field("bates", key) + "expected " + number_text(low) + " to " + number_text(high) +
              " " + std::string(unit) + ", found " + number_text(value));
}

bool is_fingerprint(std::string_view text) {
  // Capital A to F do not pass, so a fingerprint has a single spelling.
  return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

Result<void> check_doc(const JobDoc& doc) {
  if (auto valid = check_text("doc", "path", doc.path); !valid) return valid;
  // A missing fingerprint is accepted, but an empty one is not: its length is 0, not 64.
  if (doc.sha256 && !is_fingerprint(*doc.sha256)) {
    return fail(field("doc", "sha256") + "expected 64 lower-case hexadecimal digits");
  }
  for (const Redaction& redaction : doc.redactions) {
    const std::pair<std::string_view, const std::string*> texts[] = {
        {"label", &redaction.label},
        {"kept", &redaction.kept},
        {"kind", &redaction.kind},
        {"text", &redaction.text},
    };
    for (const auto& [key, text] : texts) {
      if (auto valid = check_text("redaction", key, *text); !valid) return valid;
    }
  }
  return {};
}

Result<void> check_bates(const Bates& bates) {
  const std::pair<std::string_view, const std::string*> texts[] = {
      {"prefix", &bates.prefix},
      {"suffix", &bates.suffix},
      {"legend", &bates.legend},
  };
  for (const auto& [key, text] : texts) {
    if (auto valid = check_printed_text(key, *text); !valid) return valid;
  }
  if (auto valid = check_text("bates", "position", bates.position); !valid) return valid;
  if (bates.digits < kMinDigits || bates.digits > kMaxDigits) {
    return fail(field("bates", "digits") + "expected " + std::to_string(kMinDigits) + " to " +
                std::to_string(kMaxDigits) + ", found " + std::to_string(bates.digits));
  }
  // The position must match an entry exactly; otherwise the message lists all the allowed ones,
  // separated by commas.
  if (std::find(std::begin(kStampPositions), std::end(kStampPositions), bates.position) ==
      std::end(kStampPositions)) {
    std::string expected;
    for (std::string_view position : kStampPositions) {
      expected += expected.empty() ? "" : ", ";
      expected += position;
    }
    return fail(field("bates", "position") + "expected one of " + expected + ", found " +
                to_compact(Json(valid_utf8(bates.position))));
  }
  if (auto valid = check_range("size", bates.size, kMinStampSize, kMaxStampSize, "points");
      !valid) {
    return valid;
  }
  return check_range("margin", bates.margin, kMinStampMargin, kMaxStampMargin, "points");
}

}  // namespace

Result<void> check_job(const Job& job) {
  for (const JobDoc& doc : job.docs) {
    if (auto valid = check_doc(doc); !valid) return valid;
  }
  if (auto valid = check_bates(job.bates); !valid) return valid;
  return check_text("job", "out_dir", job.out_dir);
}

Result<void> check_numbering(const Bates& bates, std::uint64_t total_pages) {
  constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();
  // The last number is start + total_pages - 1. That sum could wrap round, so the limit is found
  // by subtracting: three pages may start at kLargest - 2 at the latest and then end on kLargest.
  // Zero pages must be tested first, because 0 - 1 would wrap too.
  if (total_pages == 0 || bates.start <= kLargest - (total_pages - 1)) return {};
  return fail(field("bates", "start") + "numbering " + std::to_string(total_pages) +
              " pages from " + std::to_string(bates.start) + " would pass " +
              std::to_string(kLargest) + "; start at " +
              std::to_string(kLargest - (total_pages - 1)) + " or lower");
}

}  // namespace qm::produce
