#include <arpa/inet.h>

#include <array>
#include <memory>
#include <stdexcept>
#include <string>

#include "detect/kind_finders.h"

namespace qm::detect {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Words after which four dotted numbers are a version or a section of a
// text, not an address.
constexpr std::array<std::string_view, 20> kNumberingWords = {
    "version", "ver.", "release", "build",  "firmware", "section",  "chapter",
    "rule",    "§",    "v.",      "rev.",   "revision", "figure",   "fig.",
    "table",   "step", "item",    "clause", "article",  "paragraph"};

bool after_numbering_word(std::string_view text, std::size_t start) {
  std::size_t from = start > 16 ? start - 16 : 0;
  std::string before(text.substr(from, start - from));
  for (char& c : before) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  while (!before.empty() && before.back() == ' ') before.pop_back();
  for (std::string_view word : kNumberingWords) {
    if (before.ends_with(word)) return true;
  }
  return false;
}

// Four numbers of 0 to 255 without leading zeros, not part of a longer
// dotted run (2.10.3.4.5) and not a version or section number.
bool ipv4_address(std::string_view text, Span span) {
  std::string_view found = span_text(text, span);
  std::size_t at = 0;
  for (int part = 0; part < 4; ++part) {
    std::size_t end = found.find('.', at);
    std::string_view number = found.substr(at, end == std::string_view::npos ? end : end - at);
    if (number.empty() || number.size() > 3 || (number.size() > 1 && number[0] == '0')) {
      return false;
    }
    if (std::stoi(std::string(number)) > 255) return false;
    at = end + 1;
  }
  bool longer_run =
      (span.start >= 2 && text[span.start - 1] == '.' && is_digit(text[span.start - 2])) ||
      (span.end + 1 < text.size() && text[span.end] == '.' && is_digit(text[span.end + 1]));
  return !longer_run && !after_numbering_word(text, span.start);
}

// A run of hexadecimal digits and colons (with an IPv4 tail) that the
// system's own parser reads as an IPv6 address. A sentence's full stop or
// colon after it is not part of it.
Result<void> find_ipv6(const Regex& candidates, std::string_view text, MatchScratch& scratch,
                       std::vector<Span>& spans) {
  return for_each_match(candidates, text, scratch, [&](const Match& match) {
    Span span = match.whole;
    while (span.end > span.start && text[span.end - 1] == '.') --span.end;
    if (span.end - span.start >= 2 && text[span.end - 1] == ':' && text[span.end - 2] != ':') {
      --span.end;
    }
    std::string found(span_text(text, span));
    in6_addr address;
    // Hexadecimal words ("bad::", "cafe::") are valid too, but no address
    // anyone writes down lacks a digit.
    if (found.size() < 3 || found.find_first_of("0123456789") == std::string::npos ||
        inet_pton(AF_INET6, found.c_str(), &address) != 1) {
      return;
    }
    spans.push_back(span);
  });
}

}  // namespace

Finder ip_finder() {
  auto compiled = Regex::compile(R"((?i)(?:\b[0-9a-f]{1,4}:|::)[0-9a-f:.]*)", CaseMode::Sensitive);
  if (!compiled) throw std::logic_error(compiled.error());
  auto candidates = std::make_shared<const Regex>(std::move(*compiled));
  return joined_finders({
      pattern_finder(R"(\b[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3}\b)", ipv4_address),
      [candidates](std::string_view text, MatchScratch& scratch, std::vector<Span>& spans) {
        return find_ipv6(*candidates, text, scratch, spans);
      },
  });
}

}  // namespace qm::detect
