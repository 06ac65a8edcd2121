#include "detect/misread_digits.h"

#include <gtest/gtest.h>

#include <string>

namespace qm::detect {
namespace {

TEST(DigitReading, ReadsLettersAndDashesInsideNumbersOnly) {
  struct Case {
    std::string text;
    std::string read;
  };
  const Case cases[] = {
      {"256-O8-8733", "256-08-8733"},
      {"494-I9-32l6", "494-19-3216"},
      {"2S6-0B-8733", "256-08-8733"},
      {"4111 1111 l111 |111", "4111 1111 1111 1111"},
      {"(2O6) 555-Ol48", "(206) 555-0148"},
      {"256-OO-8733", "256-00-8733"},            // digits beyond the dashes on both sides
      {"256\u201408\u20138733", "256-08-8733"},  // em and en dash
      {"12\u22123456789", "12-3456789"},         // minus sign
      {"Hello World lOl", "Hello World lOl"},    // words stay words
      {"SSN: 123", "SSN: 123"},                  // a label's letters are a word
      {"BOSS 12 SOS", "BOSS 12 SOS"},            // runs longer than two letters
      {"Form I-9", "Form I-9"},                  // a digit on one side, past a dash only
      // Ranges read with hyphens too; no finder takes them for a number.
      {"pages 3\u20135 and 1990\u20132000", "pages 3-5 and 1990-2000"},
      {"a \u2014 b, 5 \u2014 6", "a \u2014 b, 5 \u2014 6"},  // spaced dashes are punctuation
      {"Zürich l23", "Zürich 123"},
      {"Zürichl23", "Zürichl23"},  // against a letter of another script
      {"", ""},
  };
  for (const Case& c : cases) {
    DigitReading reading = DigitReading::of(c.text);
    EXPECT_EQ(reading.text(), c.read) << c.text;
    EXPECT_EQ(reading.changed(), c.read != c.text) << c.text;
  }
}

TEST(DigitReading, MapsSpansBackToTheCharactersOnThePage) {
  std::string page = "SSN 256\u201408\u2014873l.";
  DigitReading reading = DigitReading::of(page);
  ASSERT_EQ(reading.text(), "SSN 256-08-8731.");
  Span read{4, 15};
  Span on_page = reading.in_page_text(read);
  EXPECT_EQ(page.substr(on_page.start, on_page.end - on_page.start), "256\u201408\u2014873l");
  EXPECT_EQ(reading.letters_read_as_digits(read), 1u);
  EXPECT_EQ(reading.letters_read_as_digits({0, 4}), 0u);
  // Past the end stays at the end rather than reading out of bounds.
  EXPECT_EQ(reading.in_page_text({100, 200}).start, page.size());
}

TEST(DigitReading, MalformedBytesAndNulPassThrough) {
  std::string page("\xff\xfe 25\x00O \xc3", 9);
  DigitReading reading = DigitReading::of(page);
  EXPECT_EQ(reading.in_page_text({0, reading.text().size()}).end, page.size());
}

}  // namespace
}  // namespace qm::detect
