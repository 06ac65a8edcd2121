/*
 * Builds JSON text by appending to one string as the calls arrive. `has_items_` has a flag for
 * each open container and `after_key_` marks a key waiting for its value; `separate` reads both to
 * decide whether a comma is due before a key, a value or an opening bracket. The caller keeps the
 * order: each begin is paired with its end, and inside an object `key` comes before each value.
 */
#include "util/json_writer.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace qm {
namespace {

// Fixed notation is used for decimal exponents in this range, as the
// document serialiser does for 32-bit floats.
constexpr int kLowestFixedExponent = -4;
// Compared with `point`, one more than the scientific exponent: 100000 has point 6 and stays
// fixed, 1000000 has point 7 and becomes 1e+06.
constexpr int kHighestFixedExponent = 6;

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  for (char c : text) {
    // Where char is signed, bytes from 0x80 up are negative and would pass for control characters
    // below.
    auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (byte < 0x20) {
          out += "\\u00";
          out.push_back(kHex[byte >> 4]);
          out.push_back(kHex[byte & 0xF]);
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
}

void append_json_float(std::string& out, float number) {
  if (!std::isfinite(number)) {
    out += "null";
    return;
  }
  // `signbit` also catches negative zero, which is written as -0.0.
  if (std::signbit(number)) {
    out.push_back('-');
    number = -number;
  }
  if (number == 0) {
    out += "0.0";
    return;
  }

  // The shortest digits that read back as the number, as d.ddde±x.
  char scientific[32];
  auto written = std::to_chars(scientific, scientific + sizeof scientific, number,
                               std::chars_format::scientific);
  std::string_view text(scientific, written.ptr);
  auto e = text.find('e');
  std::string digits;
  for (char c : text.substr(0, e)) {
    if (c != '.') digits.push_back(c);
  }
  int exponent = 0;  // of the first digit
  auto sign = text.substr(e + 1, 1) == "-" ? -1 : 1;
  // `from_chars` takes no leading plus, so the sign is read apart and `e + 2` steps over it.
  std::from_chars(text.data() + e + 2, text.data() + text.size(), exponent);
  exponent *= sign;
  int length = static_cast<int>(digits.size());
  int point = exponent + 1;  // digits before the decimal point

  // Whole numbers: 1200 has digits 12 and point 4, so two zeros and ".0" follow.
  if (length <= point && point <= kHighestFixedExponent) {
    out += digits;
    out.append(point - length, '0');
    out += ".0";
  } else if (0 < point && point <= kHighestFixedExponent) {
    // 12.5 has digits 125 and point 2, which splits them into 12 and 5.
    out.append(digits, 0, point);
    out.push_back('.');
    out.append(digits, point);
  } else if (kLowestFixedExponent < point && point <= 0) {
    // 0.0012 has digits 12 and point -2, so two zeros go before them. 0.00001 has point -4 and
    // takes the exponent form.
    out += "0.";
    out.append(-point, '0');
    out += digits;
  } else {
    out.push_back(digits[0]);
    if (length > 1) {
      out.push_back('.');
      out.append(digits, 1);
    }
    out.push_back('e');
    out.push_back(exponent < 0 ? '-' : '+');
    int magnitude = std::abs(exponent);
    if (magnitude < 10) out.push_back('0');
    out += std::to_string(magnitude);
  }
}

void JsonWriter::separate() {
  // The comma, if one was due, already went before the key.
  if (after_key_) {
    after_key_ = false;
    return;
  }
  // A value outside any container has no neighbour to be separated from.
  if (has_items_.empty()) return;
  if (has_items_.back()) out_.push_back(',');
  has_items_.back() = true;
}

void JsonWriter::begin_object() {
  separate();
  out_.push_back('{');
  has_items_.push_back(false);
}

void JsonWriter::end_object() {
  out_.push_back('}');
  has_items_.pop_back();
}

void JsonWriter::begin_array() {
  separate();
  out_.push_back('[');
  has_items_.push_back(false);
}

void JsonWriter::end_array() {
  out_.push_back(']');
  has_items_.pop_back();
}

void JsonWriter::key(std::string_view name) {
  separate();
  append_json_string(out_, name);
  out_.push_back(':');
  after_key_ = true;
}

void JsonWriter::value(std::string_view text) {
  separate();
  append_json_string(out_, text);
}

void JsonWriter::value(std::int64_t number) {
  separate();
  out_ += std::to_string(number);
}

void JsonWriter::value(float number) {
  separate();
  append_json_float(out_, number);
}

}  // namespace qm
