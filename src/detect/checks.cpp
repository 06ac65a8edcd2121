/*
 * Tests matched text against the range, length and checksum rules of its kind of number. The SSN,
 * ITIN and card checks first drop everything but ASCII digits, so separators do not count and the
 * layout is left to the caller. The IBAN check skips spaces only and refuses other punctuation. No
 * state is kept between calls.
 */
#include "detect/checks.h"

#include <algorithm>
#include <string>
#include <utility>

namespace qm::detect {
namespace {

std::string ascii_digits(std::string_view text) {
  std::string digits;
  for (char c : text) {
    if (c >= '0' && c <= '9') digits += c;
  }
  return digits;
}

// Expects digits only and does not guard against overflow; the callers here pass at most four.
int number(std::string_view digits) {
  int value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  return value;
}

// The ISO 13616 registry: each country's IBAN length.
constexpr std::pair<std::string_view, int> kIbanLengths[] = {
    {"AD", 24}, {"AE", 23}, {"AL", 28}, {"AT", 20}, {"AZ", 28}, {"BA", 20}, {"BE", 16}, {"BG", 22},
    {"BH", 22}, {"BI", 27}, {"BR", 29}, {"BY", 28}, {"CH", 21}, {"CR", 22}, {"CY", 28}, {"CZ", 24},
    {"DE", 22}, {"DJ", 27}, {"DK", 18}, {"DO", 28}, {"EE", 20}, {"EG", 29}, {"ES", 24}, {"FI", 18},
    {"FK", 18}, {"FO", 18}, {"FR", 27}, {"GB", 22}, {"GE", 22}, {"GI", 23}, {"GL", 18}, {"GR", 27},
    {"GT", 28}, {"HN", 28}, {"HR", 21}, {"HU", 28}, {"IE", 22}, {"IL", 23}, {"IQ", 23}, {"IS", 26},
    {"IT", 27}, {"JO", 30}, {"KW", 30}, {"KZ", 20}, {"LB", 28}, {"LC", 32}, {"LI", 21}, {"LT", 20},
    {"LU", 20}, {"LV", 21}, {"LY", 25}, {"MC", 27}, {"MD", 24}, {"ME", 22}, {"MK", 19}, {"MN", 20},
    {"MR", 27}, {"MT", 31}, {"MU", 30}, {"NI", 28}, {"NL", 18}, {"NO", 15}, {"OM", 23}, {"PK", 24},
    {"PL", 28}, {"PS", 29}, {"PT", 25}, {"QA", 29}, {"RO", 24}, {"RS", 22}, {"RU", 33}, {"SA", 24},
    {"SC", 31}, {"SD", 18}, {"SE", 24}, {"SI", 19}, {"SK", 24}, {"SM", 27}, {"SO", 23}, {"ST", 25},
    {"SV", 28}, {"TL", 23}, {"TN", 24}, {"TR", 26}, {"UA", 29}, {"VA", 22}, {"VG", 24}, {"XK", 20},
};

char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool is_ascii_alnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

bool ssn_check(std::string_view text) {
  std::string digits = ascii_digits(text);
  if (digits.size() < 5) return false;
  int area = number(std::string_view(digits).substr(0, 3));
  int group = number(std::string_view(digits).substr(3, 2));
  if (area == 0 || area == 666 || area > 899 || group == 0) return false;
  // The serial is judged only when all nine digits are there: "123-45" passes without one, while
  // "123-45-0000" is refused.
  return digits.size() != 9 || number(std::string_view(digits).substr(5, 4)) != 0;
}

bool itin_check(std::string_view text) {
  std::string digits = ascii_digits(text);
  if (digits.size() != 9 || digits[0] != '9') return false;
  int group = number(std::string_view(digits).substr(3, 2));
  // Leaves out 66 to 69, 89 and 93. The last range needs no upper bound, as two digits end at 99.
  return (group >= 50 && group <= 65) || (group >= 70 && group <= 88) ||
         (group >= 90 && group <= 92) || group >= 94;
}

bool card_check(std::string_view text) {
  std::string digits = ascii_digits(text);
  if (digits.size() < 13 || digits.size() > 19) return false;
  int sum = 0;
  bool doubled = false;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it, doubled = !doubled) {
    int digit = *it - '0';
    // Counting from the right, every second digit is doubled and the last one is not. Taking 9 off
    // a two-digit result equals adding its digits: 8 becomes 16, then 7.
    if (doubled) digit = digit * 2 > 9 ? digit * 2 - 9 : digit * 2;
    sum += digit;
  }
  return sum % 10 == 0;
}

int iban_length(std::string_view country) {
  for (const auto& [code, length] : kIbanLengths) {
    if (code == country) return length;
  }
  return 0;
}

bool iban_check(std::string_view text) {
  std::string iban;
  for (char c : text) {
    if (c == ' ') continue;
    if (!is_ascii_alnum(c)) return false;
    iban += upper(c);
  }
  // Five characters also make the reads of positions 2 and 3 and the rotation by four valid.
  if (iban.size() < 5 || iban[2] < '0' || iban[2] > '9' || iban[3] < '0' || iban[3] > '9') {
    return false;
  }
  // An unknown country has length 0, which cannot equal a size of five or more, so it is refused
  // here too.
  if (static_cast<int>(iban.size()) != iban_length(iban.substr(0, 2))) return false;
  // The country and check digits move to the end, letters count as 10 to
  // 35, and the whole must leave 1 when divided by 97.
  std::rotate(iban.begin(), iban.begin() + 4, iban.end());
  int remainder = 0;
  for (char c : iban) {
    int value = c <= '9' ? c - '0' : c - 'A' + 10;
    // A letter adds two decimal digits, so the remainder shifts by 100 instead of 10: after a
    // remainder of 5, "G" (16) gives 516, which leaves 31. Reducing at every step keeps the value
    // under 10000, where the whole number would overflow an int.
    remainder = (value > 9 ? remainder * 100 : remainder * 10) + value;
    remainder %= 97;
  }
  return remainder == 1;
}

}  // namespace qm::detect
