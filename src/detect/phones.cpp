#include <phonenumbers/phonenumber.pb.h>
#include <phonenumbers/phonenumbermatch.h>
#include <phonenumbers/phonenumbermatcher.h>
#include <phonenumbers/phonenumberutil.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>

#include "detect/iban.h"
#include "detect/kind_finders.h"

namespace qm::detect {
namespace {

using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberMatch;
using i18n::phonenumbers::PhoneNumberMatcher;
using i18n::phonenumbers::PhoneNumberUtil;

// Numbers written without a country code are read as US numbers; numbers
// with one are checked against that country's plan.
constexpr const char* kHomeRegion = "US";

// Valid numbers in any grouping. On the labelled lines of bench/detection
// the two grouping levels found exactly the same numbers as this one, and
// the library's authors warn that they lose numbers outside country code 1.
constexpr PhoneNumberMatcher::Leniency kLeniency = PhoneNumberMatcher::VALID;

bool is_continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Where numbers stand in the text, with a little of what surrounds them:
// runs of digits and the characters numbers are written with that hold
// enough digits for a phone number, widened by the characters the library
// reads around a number (a plus or bracket before it, an extension after
// it). The library costs far more per character than an expression, and
// most of a page holds no such run.
class NumberWindows {
 public:
  NumberWindows()
      : runs_(pattern_finder(
            R"([+(]?[0-9][0-9\s().\-/]*[0-9])", [](std::string_view text, Span span) {
              int digits = 0;
              for (char c : span_text(text, span)) digits += c >= '0' && c <= '9';
              return digits >= (text[span.start] == '+' ? kFewestDigits : kFewestNational);
            })) {}

  Result<void> find(std::string_view text, MatchScratch& scratch,
                    std::vector<Span>& windows) const {
    std::vector<Span> runs;
    auto searched = runs_(text, scratch, runs);
    if (!searched) return searched;
    for (Span run : runs) {
      Span window{run.start > kBefore ? run.start - kBefore : 0,
                  std::min(text.size(), run.end + kAfter)};
      while (window.start > 0 && is_continuation(text[window.start])) --window.start;
      while (window.end < text.size() && is_continuation(text[window.end])) ++window.end;
      if (!windows.empty() && window.start <= windows.back().end) {
        windows.back().end = std::max(windows.back().end, window.end);
      } else {
        windows.push_back(window);
      }
    }
    return {};
  }

 private:
  // The shortest numbers the library finds valid have seven digits with
  // their country code; without one, a number is read as a US number,
  // which has ten.
  static constexpr int kFewestDigits = 7;
  static constexpr int kFewestNational = 10;
  static constexpr std::size_t kBefore = 4;
  static constexpr std::size_t kAfter = 24;
  Finder runs_;
};

// Offsets of the library's matches are byte offsets into the UTF-8 text,
// the same units as the page text's spans.
Result<void> find_valid_numbers(const NumberWindows& windows, std::string_view text,
                                MatchScratch& scratch, std::vector<Span>& spans) {
  std::vector<Span> found;
  auto searched = windows.find(text, scratch, found);
  if (!searched) return searched;
  const PhoneNumberUtil& util = *PhoneNumberUtil::GetInstance();
  for (Span window : found) {
    PhoneNumberMatcher matcher(util, std::string(span_text(text, window)), kHomeRegion, kLeniency,
                               INT_MAX);
    PhoneNumberMatch match;
    while (matcher.HasNext() && matcher.Next(&match)) {
      auto start = window.start + static_cast<std::size_t>(match.start());
      auto end = start + static_cast<std::size_t>(match.length());
      if (start < end && end <= window.end) spans.push_back({start, end});
    }
  }
  return {};
}

constexpr std::string_view kPhoneLabels[] = {"fax",  "tel",    "telephone", "phone",
                                             "cell", "mobile", "ph"};

// National numbers of other countries start with the trunk prefix 0, which
// a US reading refuses. Such a grouped number counts when it is valid in
// one of the countries whose documents a US production meets most often.
constexpr const char* kTrunkZeroRegions[] = {"GB", "FR", "DE", "IT", "NL", "BE", "CH", "AT",
                                             "SE", "FI", "IE", "AU", "NZ", "IN", "JP", "ZA"};

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Part of a longer run of numbers: a date-time, a code, a range.
bool inside_number_run(std::string_view text, Span span) {
  auto joins = [](char c) { return c == '-' || c == '.' || c == '/' || c == ':'; };
  bool before = span.start >= 2 && joins(text[span.start - 1]) && is_digit(text[span.start - 2]);
  bool after = span.end + 1 < text.size() && joins(text[span.end]) && is_digit(text[span.end + 1]);
  return before || after;
}

// Three, two and four digits are the shape of a social security number,
// five and four of a ZIP+4 code ("Boston, MA 02110-1301").
bool ssn_or_zip_shaped(std::string_view candidate) {
  bool ssn = candidate.size() == 11 && candidate[3] == candidate[6] &&
             (candidate[3] == '-' || candidate[3] == '.' || candidate[3] == ' ');
  bool zip = candidate.size() == 10 && candidate[5] == '-';
  return ssn || zip;
}

// Shorter runs are mostly codes and numbers of other things that happen to
// fit some country's plan.
constexpr int kFewestAbroad = 8;

bool valid_abroad(std::string_view text, Span span) {
  const PhoneNumberUtil& util = *PhoneNumberUtil::GetInstance();
  std::string candidate(span_text(text, span));
  int digits = 0;
  for (char c : candidate) digits += is_digit(c);
  if (digits < kFewestAbroad || ssn_or_zip_shaped(candidate) || inside_number_run(text, span) ||
      inside_iban(text, span)) {
    return false;
  }
  for (const char* region : kTrunkZeroRegions) {
    PhoneNumber number;
    if (util.Parse(candidate, region, &number) != PhoneNumberUtil::NO_PARSING_ERROR) continue;
    if (util.IsValidNumberForRegion(number, region)) return true;
  }
  return false;
}

}  // namespace

void prepare_phone_numbers() {
  const PhoneNumberUtil& util = *PhoneNumberUtil::GetInstance();
  PhoneNumberMatcher matcher(util, "+1 202 555 0100", kHomeRegion, kLeniency, 1);
  PhoneNumberMatch match;
  while (matcher.HasNext() && matcher.Next(&match)) {
  }
}

// The library refuses numbers its plan does not know, but a US reviewer
// expects every number in the North American 3-3-4 shape to be covered:
// fictional 555 numbers, area codes newer than the library's data, and
// numbers with an extension the library reads apart from its number.
// Ten bare digits after a phone or fax label are a number too.
Finder phone_finder() {
  auto windows = std::make_shared<const NumberWindows>();
  return joined_finders({
      [windows](std::string_view text, MatchScratch& scratch, std::vector<Span>& spans) {
        return find_valid_numbers(*windows, text, scratch, spans);
      },
      pattern_finder(
          R"((?:(?:\+|\b00)?1[\s.-]?)?(?:\([0-9]{3}\)|\b[0-9]{3})[\s.-]?[0-9]{3}[\s.-][0-9]{4})"
          R"((?:,?\s*(?i:x|ext\.?|extension)\s*[0-9]{1,6}\b|\b))",
          [](std::string_view text, Span span) { return !inside_iban(text, span); }),
      pattern_finder(R"(\b[0-9]{10}\b)",
                     [](std::string_view text, Span span) {
                       return label_before(text, span.start, kPhoneLabels);
                     }),
      pattern_finder(R"(\(?\b0[0-9]{1,4}\)?(?:[ .-][0-9]{2,8}){1,4}\b)", valid_abroad),
  });
}

}  // namespace qm::detect
