#include "produce/load_file_formats.h"

#include <array>
#include <string>

namespace qm::produce {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr char kSeparator = '\x14';
constexpr std::string_view kQuote = "\u00FE";      // þ
constexpr std::string_view kLineBreak = "\u00AE";  // ®, a line break inside a value
constexpr std::string_view kLineEnd = "\r\n";
// Stands in for a separator inside a value, which the format cannot carry.
constexpr std::string_view kReplacement = "\uFFFD";

// One value between quotes. A þ inside it is doubled, as the format
// escapes its quote; each line break (CRLF, LF or CR) becomes one ®.
//
// Values are written as they are otherwise: one that begins with "=" stays
// so. The leading ' the CSV logs give such a value keeps a spreadsheet from
// running it as a formula, but a DAT is read by review platforms, never
// opened as a spreadsheet, and the ' would change the value they import.
void append_value(std::string& line, std::string_view value) {
  line += kQuote;
  for (std::size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < value.size() && value[i + 1] == '\n') ++i;
      line += kLineBreak;
    } else if (c == kSeparator) {
      line += kReplacement;
    } else if (value.substr(i, kQuote.size()) == kQuote) {
      line += kQuote;
      line += kQuote;
      i += kQuote.size() - 1;
    } else {
      line += c;
    }
  }
  line += kQuote;
}

template <std::size_t N>
void append_line(std::string& text, const std::array<std::string, N>& values) {
  for (std::size_t i = 0; i < N; ++i) {
    if (i > 0) text += kSeparator;
    append_value(text, values[i]);
  }
  text += kLineEnd;
}

}  // namespace

std::string dat_text(std::span<const LoadFileRecord> records) {
  std::string text(kByteOrderMark);
  std::array<std::string, std::size(kDatFields)> names;
  for (std::size_t i = 0; i < names.size(); ++i) names[i] = std::string(kDatFields[i]);
  append_line(text, names);
  for (const LoadFileRecord& record : records) {
    append_line(text,
                std::array<std::string, std::size(kDatFields)>{
                    record.first, record.last, record.begin_attach, record.end_attach,
                    std::to_string(record.pages), record.file_name, backslashed(record.produced),
                    backslashed(record.text), record.redactions > 0 ? "Y" : "N",
                    std::to_string(record.redactions), record.sha256});
  }
  return text;
}

std::string opt_text(std::span<const LoadFileRecord> records, std::string_view volume) {
  std::string text;
  for (const LoadFileRecord& record : records) {
    text += record.first + "," + std::string(volume) + "," + backslashed(record.produced) +
            ",Y,,," + std::to_string(record.pages);
    text += kLineEnd;
  }
  return text;
}

bool fits_opt_field(std::string_view value) {
  return value.find_first_of(",\r\n") == std::string_view::npos;
}

std::string backslashed(std::string_view relative_path) {
  std::string path(relative_path);
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

}  // namespace qm::produce
