#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.h"

struct pcre2_real_code_8;
struct pcre2_real_match_data_8;
struct pcre2_real_match_context_8;
struct pcre2_real_jit_stack_8;

namespace qm::detect {

// A byte range [start, end) of the searched text.
struct Span {
  std::size_t start = 0;
  std::size_t end = 0;
  bool empty() const { return start == end; }
};

struct Match {
  Span whole;
  // The first capturing group that took part, when the expression has one:
  // alternatives can each capture the value they find after a label.
  std::optional<Span> captured;
};

enum class CaseMode { Sensitive, Insensitive };

class MatchScratch;

// A compiled expression in the dialect the scan uses: UTF-8 text, Unicode
// \d \s \w \b, (?i) by Unicode case folding, leftmost-first alternation,
// greedy quantifiers. Back-references and look-around are refused.
class Regex {
 public:
  // The error is a multi-line description that shows the expression with a
  // caret under the fault.
  static Result<Regex> compile(std::string_view pattern, CaseMode mode);

  // The first match starting at or after `from`, or nothing. An expression
  // that runs away (too much backtracking) is an error rather than a hang.
  Result<std::optional<Match>> find(std::string_view text, std::size_t from,
                                    MatchScratch& scratch) const;

 private:
  struct CodeFree {
    void operator()(pcre2_real_code_8* code) const;
  };
  explicit Regex(std::unique_ptr<pcre2_real_code_8, CodeFree> code) : code_(std::move(code)) {}

  std::unique_ptr<pcre2_real_code_8, CodeFree> code_;
};

// The per-search working memory and limits; one per scan, never shared
// between threads.
class MatchScratch {
 public:
  MatchScratch();
  ~MatchScratch();
  MatchScratch(const MatchScratch&) = delete;
  MatchScratch& operator=(const MatchScratch&) = delete;

 private:
  friend class Regex;
  pcre2_real_match_data_8* data_;
  pcre2_real_match_context_8* context_;
  pcre2_real_jit_stack_8* jit_stack_;
};

}  // namespace qm::detect
