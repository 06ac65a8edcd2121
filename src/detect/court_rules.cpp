#include "detect/court_rules.h"

#include <stdexcept>

#include "util/unicode.h"

namespace qm::detect {
namespace {

constexpr std::string_view kMask = "\u2022";

// The kinds whose numbers keep their last four digits.
constexpr std::string_view kLastFourKinds[] = {"ssn", "ein", "account", "card"};
constexpr std::size_t kKeptDigits = 4;

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool is_ascii_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool in_spans(const std::vector<Span>& spans, std::size_t at) {
  for (const Span& span : spans) {
    if (at >= span.start && at < span.end) return true;
  }
  return false;
}

// Every hidden letter and digit as a dot, so the row of a hit shows the
// value's shape and exactly what stays readable.
std::string masked(std::string_view text, const std::vector<Span>& hidden) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t start = at;
    char32_t c = next_code_point(text, at);
    bool letter_or_digit =
        c >= 0x80 ? !is_white_space(c) : is_ascii_letter(text[start]) || is_digit(text[start]);
    if (letter_or_digit && in_spans(hidden, start)) {
      out += kMask;
    } else {
      out.append(text.substr(start, at - start));
    }
  }
  return out;
}

KeptPart make_part(std::string_view text, std::vector<Span> hidden, std::string kept) {
  // Empty pieces would make boxes of nothing.
  std::erase_if(hidden, [](const Span& span) { return span.empty(); });
  std::string shown = masked(text, hidden);
  return {std::move(hidden), std::move(kept), std::move(shown)};
}

std::optional<KeptPart> last_four_digits(std::string_view text) {
  std::vector<std::size_t> digits;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (is_digit(text[at])) digits.push_back(at);
  }
  // Four digits or fewer kept would be the whole number.
  if (digits.size() <= kKeptDigits) return std::nullopt;
  std::size_t from = digits[digits.size() - kKeptDigits];
  std::string kept;
  for (std::size_t i = digits.size() - kKeptDigits; i < digits.size(); ++i) kept += text[digits[i]];
  return make_part(text, {{0, from}, {digits.back() + 1, text.size()}}, std::move(kept));
}

struct DigitRun {
  std::size_t start;
  std::size_t end;
};

std::vector<DigitRun> digit_runs(std::string_view text) {
  std::vector<DigitRun> runs;
  for (std::size_t at = 0; at < text.size();) {
    if (!is_digit(text[at])) {
      ++at;
      continue;
    }
    std::size_t start = at;
    while (at < text.size() && is_digit(text[at])) ++at;
    runs.push_back({start, at});
  }
  return runs;
}

// The year of a date in any of the forms the date grammar reads: four
// digits from 1600 to 2099, or the two-digit last group of a numeric date
// ("04/12/87"). A date without one has no year to keep.
std::optional<DigitRun> year_of(std::string_view text) {
  std::vector<DigitRun> runs = digit_runs(text);
  for (const DigitRun& run : runs) {
    if (run.end - run.start != 4) continue;
    int value = std::stoi(std::string(text.substr(run.start, 4)));
    if (value >= 1600 && value <= 2099) return run;
  }
  if (runs.size() < 3) return std::nullopt;
  const DigitRun& last = runs.back();
  char before = last.start > 0 ? text[last.start - 1] : ' ';
  bool numeric_group = before == '/' || before == '-' || before == '.';
  if (last.end - last.start == 2 && numeric_group) return last;
  return std::nullopt;
}

std::optional<KeptPart> birth_year(std::string_view text) {
  auto year = year_of(text);
  if (!year) return std::nullopt;
  return make_part(text, {{0, year->start}, {year->end, text.size()}},
                   std::string(text.substr(year->start, year->end - year->start)));
}

Regex compiled(std::string_view pattern) {
  auto regex = Regex::compile(pattern, CaseMode::Sensitive);
  // A fixed expression: failing to compile it is a fault in this program.
  if (!regex) throw std::logic_error(regex.error());
  return std::move(*regex);
}

// The state before a ZIP code that ends the address, and the postcode of a
// British one, each the group of its expression.
const Regex& us_state_and_zip() {
  static const Regex regex = compiled(
      R"(\b(A[LKZRSAEP]|C[AOT]|D[EC]|F[LM]|G[AU]|HI|I[DLNA]|K[SY]|LA|M[EDAINSOTP]|N[EVHJMYCD]|O[HKR]|P[AR]|RI|S[CD]|T[NX]|UT|V[TAI]|W[AVIY]|Alabama|Alaska|Arizona|Arkansas|California|Colorado|Connecticut|Delaware|Florida|Georgia|Hawaii|Idaho|Illinois|Indiana|Iowa|Kansas|Kentucky|Louisiana|Maine|Maryland|Massachusetts|Michigan|Minnesota|Mississippi|Missouri|Montana|Nebraska|Nevada|New\s+Hampshire|New\s+Jersey|New\s+Mexico|New\s+York|North\s+Carolina|North\s+Dakota|Ohio|Oklahoma|Oregon|Pennsylvania|Rhode\s+Island|South\s+Carolina|South\s+Dakota|Tennessee|Texas|Utah|Vermont|Virginia|Washington|West\s+Virginia|Wisconsin|Wyoming)\s+[0-9]{5}(?:-[0-9]{4})?\s*\z)");
  return regex;
}

const Regex& british_postcode() {
  static const Regex regex = compiled(R"(\s([A-Z]{1,2}[0-9][A-Z0-9]? ?[0-9][A-Z]{2})\s*\z)");
  return regex;
}

std::optional<Span> tail(const Regex& regex, std::string_view text) {
  MatchScratch scratch;
  auto found = regex.find(text, 0, scratch);
  if (!found || !*found || !(*found)->captured) return std::nullopt;
  return *(*found)->captured;
}

bool separates(char c) {
  return c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// An address keeps its city line's city and state: the street, the unit
// and the ZIP code are boxed. The city begins after the comma or line break
// that ends the street; an address without one is boxed whole, since where
// its street ends cannot be told.
std::optional<KeptPart> city_and_state(std::string_view text) {
  std::size_t kept_end = 0;
  std::size_t city_end = 0;
  if (auto state = tail(us_state_and_zip(), text)) {
    kept_end = state->end;
    city_end = state->start;
  } else if (auto postcode = tail(british_postcode(), text)) {
    city_end = postcode->start;
  } else {
    return std::nullopt;
  }
  while (city_end > 0 && separates(text[city_end - 1])) --city_end;
  if (kept_end == 0) kept_end = city_end;
  std::size_t boundary = text.find_last_of(",\n\r", city_end == 0 ? 0 : city_end - 1);
  if (boundary == std::string_view::npos || city_end == 0) return std::nullopt;
  std::size_t city_start = boundary + 1;
  while (city_start < city_end && separates(text[city_start])) ++city_start;
  if (city_start >= city_end) return std::nullopt;
  return make_part(text, {{0, city_start}, {kept_end, text.size()}},
                   std::string(text.substr(city_start, kept_end - city_start)));
}

bool is_title(std::string_view word) {
  std::string folded;
  for (char c : word) {
    if (c != '.') folded += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  for (std::string_view title : {"mr", "mrs", "ms", "miss", "mx", "dr", "prof", "jr", "sr"}) {
    if (folded == title) return true;
  }
  return false;
}

}  // namespace

std::optional<KeptPart> kept_part(std::string_view kind, std::string_view text) {
  for (std::string_view last_four : kLastFourKinds) {
    if (kind == last_four) return last_four_digits(text);
  }
  if (kind == "dob") return birth_year(text);
  if (kind == "address") return city_and_state(text);
  return std::nullopt;
}

std::string initials(std::string_view name) {
  std::string out;
  std::size_t at = 0;
  while (at < name.size()) {
    while (at < name.size()) {
      std::size_t before = at;
      if (!is_white_space(next_code_point(name, at))) {
        at = before;
        break;
      }
    }
    std::size_t start = at;
    while (at < name.size()) {
      std::size_t before = at;
      if (is_white_space(next_code_point(name, at))) {
        at = before;
        break;
      }
    }
    std::string_view word = name.substr(start, at - start);
    if (word.empty() || is_title(word)) continue;
    std::size_t first_end = 0;
    char32_t first = next_code_point(word, first_end);
    // Punctuation before a name ("(John") is no initial; letters of any
    // script are.
    if (first < 0x80 && !is_ascii_letter(static_cast<char>(first))) continue;
    if (first >= 'a' && first <= 'z') {
      out += static_cast<char>(first - 'a' + 'A');
    } else {
      out.append(word.substr(0, first_end));
    }
    out += '.';
  }
  return out;
}

}  // namespace qm::detect
