#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qm {

// Unicode White_Space.
bool is_white_space(char32_t c);

// The code point starting at `at`, advancing `at` past it. Malformed bytes
// read as U+FFFD, one byte at a time.
char32_t next_code_point(std::string_view text, std::size_t& at);

void append_utf8(std::string& out, char32_t c);

// Empty, or nothing but Unicode white space.
bool is_blank(std::string_view text);

// Without leading and trailing Unicode white space.
std::string_view trim_white_space(std::string_view text);

}  // namespace qm
