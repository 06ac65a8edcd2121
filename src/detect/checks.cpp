#include "detect/checks.h"

#include <string>

namespace qm::detect {
namespace {

std::string ascii_digits(std::string_view text) {
  std::string digits;
  for (char c : text) {
    if (c >= '0' && c <= '9') digits += c;
  }
  return digits;
}

int number(std::string_view digits) {
  int value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  return value;
}

}  // namespace

bool ssn_check(std::string_view text) {
  std::string digits = ascii_digits(text);
  if (digits.size() < 5) return false;
  int area = number(std::string_view(digits).substr(0, 3));
  int group = number(std::string_view(digits).substr(3, 2));
  if (area == 0 || area == 666 || area > 899 || group == 0) return false;
  return digits.size() != 9 || number(std::string_view(digits).substr(5, 4)) != 0;
}

bool card_check(std::string_view text) {
  std::string digits = ascii_digits(text);
  if (digits.size() < 13 || digits.size() > 19) return false;
  int sum = 0;
  bool doubled = false;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it, doubled = !doubled) {
    int digit = *it - '0';
    if (doubled) digit = digit * 2 > 9 ? digit * 2 - 9 : digit * 2;
    sum += digit;
  }
  return sum % 10 == 0;
}

}  // namespace qm::detect
