// Turns pattern text into PCRE2 programs and runs them over UTF-8 text. A pattern first passes a
// textual check for look-around, then the library's compiler, then checks on back-references and
// size; only then does it become a Regex. A search reads that program and writes into the caller's
// MatchScratch, which carries the result offsets, limits and JIT stack. Failures at either stage
// come back as error results, and finding nothing is a success. The width must be defined before
// pcre2.h is included, since it maps the unsuffixed names to the 8-bit functions.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "detect/regex.h"

#include <pcre2.h>

#include "util/unicode.h"

namespace qm::detect {
namespace {

// The first two limits refuse a pattern at compile time; the other three bound each search.
constexpr std::size_t kMaxProgramBytes = 10 * 1024 * 1024;
constexpr std::uint32_t kMaxNesting = 250;
constexpr std::uint32_t kMatchLimit = 10'000'000;
constexpr std::uint32_t kDepthLimit = 100'000;
constexpr std::size_t kJitStackBytes = 1024 * 1024;

std::string pcre2_message(int code) {
  PCRE2_UCHAR buffer[256];
  if (pcre2_get_error_message(code, buffer, sizeof buffer) < 0) return "unknown error";
  return reinterpret_cast<const char*>(buffer);
}

// The expression, a caret under the character at byte `offset`, and what is wrong.
std::string describe_fault(std::string_view pattern, std::size_t offset, const std::string& error) {
  // Columns count code points, not bytes, so the caret lines up after multi-byte characters: in
  // "é(?=a)" the fault is at byte 2 but column 1.
  std::size_t column = 0;
  for (std::size_t at = 0; at < pattern.size() && at < offset; ++column) {
    next_code_point(pattern, at);
  }
  return "regex parse error:\n    " + std::string(pattern) + "\n    " + std::string(column, ' ') +
         "^\nerror: " + error;
}

// Finds a look-around group, which the dialect does not have. Escapes,
// quoted runs and character classes are skipped so that "\(?=" or "[(?=]"
// are not mistaken for one. Answers the byte offset of the group.
std::optional<std::size_t> find_look_around(std::string_view pattern) {
  // "(?<" alone is not listed because it also opens named groups.
  static constexpr std::string_view kOpeners[] = {"(?=",
                                                  "(?!",
                                                  "(?<=",
                                                  "(?<!",
                                                  "(*pla:",
                                                  "(*plb:",
                                                  "(*nla:",
                                                  "(*nlb:",
                                                  "(*positive_look",
                                                  "(*negative_look",
                                                  "(*napla:",
                                                  "(*naplb:",
                                                  "(*non_atomic_positive"};
  bool in_class = false;
  for (std::size_t at = 0; at < pattern.size(); ++at) {
    char c = pattern[at];
    if (c == '\\') {
      if (pattern.substr(at, 2) == "\\Q") {
        auto end = pattern.find("\\E", at + 2);
        if (end == std::string_view::npos) return std::nullopt;
        // Stops on the 'E' of "\E"; the loop's increment then steps past it.
        at = end + 1;
      } else {
        ++at;
      }
    } else if (in_class) {
      if (c == ']') in_class = false;
    } else if (c == '[') {
      in_class = true;
      // A ']' right after '[' or '[^' is a member, not the end.
      if (pattern.substr(at + 1, 1) == "^") ++at;
      // A pattern may end right after '[': at + 1 is then its size, where substr gives an empty
      // view instead of throwing.
      if (pattern.substr(at + 1, 1) == "]") ++at;
    } else if (c == '(') {
      for (auto opener : kOpeners) {
        if (pattern.substr(at).starts_with(opener)) return at;
      }
    }
  }
  return std::nullopt;
}

}  // namespace

// Defined here because the header only forward-declares the code type.
void Regex::CodeFree::operator()(pcre2_real_code_8* code) const {
  pcre2_code_free(code);
}

Result<Regex> Regex::compile(std::string_view pattern, CaseMode mode) {
  // Must be checked here, as PCRE2 itself would accept look-around.
  if (auto at = find_look_around(pattern)) {
    return fail(describe_fault(pattern, *at, "look-around is not supported"));
  }

  std::unique_ptr<pcre2_compile_context, decltype(&pcre2_compile_context_free)> context(
      pcre2_compile_context_create(nullptr), pcre2_compile_context_free);
  pcre2_set_parens_nest_limit(context.get(), kMaxNesting);

  // \C is refused because it matches a single byte and could split a character. Invalid UTF-8 in
  // the searched text never matches, instead of failing the search.
  std::uint32_t options = PCRE2_UTF | PCRE2_UCP | PCRE2_NEVER_BACKSLASH_C | PCRE2_MATCH_INVALID_UTF;
  if (mode == CaseMode::Insensitive) options |= PCRE2_CASELESS;

  int error = 0;
  PCRE2_SIZE offset = 0;
  std::unique_ptr<pcre2_code, CodeFree> code(
      pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options, &error,
                    &offset, context.get()));
  if (!code) return fail(describe_fault(pattern, offset, pcre2_message(error)));

  std::uint32_t back_references = 0;
  pcre2_pattern_info(code.get(), PCRE2_INFO_BACKREFMAX, &back_references);
  if (back_references > 0) {
    // The library reports only the highest group referred to, not where, so the caret goes past
    // the end: column 5 for "(a)\1".
    return fail(describe_fault(pattern, pattern.size(), "back-references are not supported"));
  }
  std::size_t size = 0;
  pcre2_pattern_info(code.get(), PCRE2_INFO_SIZE, &size);
  if (size > kMaxProgramBytes) {
    return fail(describe_fault(pattern, 0, "the compiled expression exceeds the size limit"));
  }
  // Without JIT support the interpreter runs the same program, only slower.
  pcre2_jit_compile(code.get(), PCRE2_JIT_COMPLETE);
  return Regex(std::move(code));
}

Result<std::optional<Match>> Regex::find(std::string_view text, std::size_t from,
                                         MatchScratch& scratch) const {
  // Passing `from` as an offset, not cutting the text there, lets \b and ^ see what precedes it.
  int result = pcre2_match(code_.get(), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(),
                           from, 0, scratch.data_, scratch.context_);
  if (result == PCRE2_ERROR_NOMATCH) return std::optional<Match>{};
  if (result < 0) return fail("the expression could not be searched: " + pcre2_message(result));

  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(scratch.data_);
  Match match{{ovector[0], ovector[1]}, std::nullopt};
  // `result` is one more than the highest group that took part. For "a:(\d+)|b:(\d+)" on "b:42" it
  // is 3: group 1 is unset, so group 2 gives bytes 2 to 4.
  for (int group = 1; group < result; ++group) {
    if (ovector[2 * group] == PCRE2_UNSET) continue;
    match.captured = Span{ovector[2 * group], ovector[2 * group + 1]};
    break;
  }
  return std::optional<Match>{match};
}

// Sixteen offset pairs hold the whole match and groups 1 to 15. The JIT stack starts at 32 KiB and
// can grow to 1 MiB.
MatchScratch::MatchScratch()
    : data_(pcre2_match_data_create(16, nullptr)),
      context_(pcre2_match_context_create(nullptr)),
      jit_stack_(pcre2_jit_stack_create(32 * 1024, kJitStackBytes, nullptr)) {
  pcre2_set_match_limit(context_, kMatchLimit);
  pcre2_set_depth_limit(context_, kDepthLimit);
  // With a null callback, the last argument is taken as the stack itself. The context only borrows
  // it, so the destructor frees both.
  pcre2_jit_stack_assign(context_, nullptr, jit_stack_);
}

MatchScratch::~MatchScratch() {
  pcre2_jit_stack_free(jit_stack_);
  pcre2_match_context_free(context_);
  pcre2_match_data_free(data_);
}

}  // namespace qm::detect
