/*
 * Runs tables of literal inputs through the number checks and the literal escaper, comparing each
 * answer with the expected one.
 */
#include "detect/checks.h"

#include <gtest/gtest.h>

#include "detect/search_terms.h"

namespace qm::detect {
namespace {

TEST(SsnCheck, RefusesImpossibleAreasGroupsAndSerials) {
  struct Case {
    const char* text;
    bool valid;
  };
  const Case cases[] = {
      {"123-45-6789", true},
      {"899-45-6789", true},
      {"000-12-3456", false},
      {"666-12-3456", false},
      {"900-12-3456", false},
      {"912-34-5678", false},
      {"123-00-4567", false},
      {"123-45-0000", false},
      {"123 45 6789", true},
      {"1234", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(ssn_check(c.text), c.valid) << c.text;
}

// The refusals separate length from checksum: 422222222222 has a Luhn sum of 40, which passes, so
// its twelve digits alone refuse it. The run of zeros sums to 0 and likewise fails on length.
TEST(CardCheck, NeedsThirteenToNineteenDigitsPassingLuhn) {
  struct Case {
    const char* text;
    bool valid;
  };
  const Case cases[] = {
      {"4111 1111 1111 1111", true}, {"4111 1111 1111 1112", false},  {"4111-1111-1111-1111", true},
      {"5500 0000 0000 0004", true}, {"4222222222222", true},         {"422222222222", false},
      {"6011000990139424", true},    {"00000000000000000000", false},
  };
  for (const Case& c : cases) EXPECT_EQ(card_check(c.text), c.valid) << c.text;
}

TEST(EscapeLiteral, EscapesEveryCharacterTheEngineCouldReadAsSyntax) {
  // Raw strings keep the backslashes as typed, so the expected text shows one backslash before
  // each special character and none before a letter.
  EXPECT_EQ(escape_literal(R"(a.b+c*d?e(f)g|h[i]j{k}l^m$n#o&p-q~r\s)"),
            R"(a\.b\+c\*d\?e\(f\)g\|h\[i\]j\{k\}l\^m\$n\#o\&p\-q\~r\\s)");
}

}  // namespace
}  // namespace qm::detect
