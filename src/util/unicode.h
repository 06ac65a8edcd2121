#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// Unicode White_Space.
bool is_white_space(char32_t c);

// The code point starting at `at`, advancing `at` past it. Malformed bytes
// read as U+FFFD, one byte at a time.
char32_t next_code_point(std::string_view text, std::size_t& at);

void append_utf8(std::string& out, char32_t c);

// The text with every malformed sequence replaced by U+FFFD: file names
// read from the file system may be any bytes.
std::string valid_utf8(std::string_view text);

// UTF-16 code units ending in a zero unit, as the PDF engine takes text.
std::vector<unsigned short> utf16_units(std::string_view text);

// A control character (general category Cc: U+0000 to U+001F and U+007F
// to U+009F), which a name or a printed label cannot show.
bool is_control(char32_t c);

// The first control character in the text, if any.
std::optional<char32_t> first_control(std::string_view text);

// The text without its control characters; malformed bytes stay as they are.
std::string without_controls(std::string_view text);

// Empty, or nothing but Unicode white space.
bool is_blank(std::string_view text);

// Without leading and trailing Unicode white space.
std::string_view trim_white_space(std::string_view text);

// The runs of the text between white space, in order.
std::vector<std::string> white_space_words(std::string_view text);

// The characters (code points) of UTF-8 text, as a user counts them
// against a limit; an invalid byte counts as one.
std::size_t character_count(std::string_view text);

}  // namespace qm
