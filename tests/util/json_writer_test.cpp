#include "util/json_writer.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <random>

#include "util/json.h"

namespace qm {
namespace {

std::string written_float(float number) {
  std::string out;
  append_json_float(out, number);
  return out;
}

TEST(JsonWriterFloat, LaysOutNumbersAsTheDocumentSerialiserDoes) {
  struct Case {
    float number;
    const char* text;
  };
  const Case cases[] = {
      {1.0f, "1.0"},
      {0.95f, "0.95"},
      {0.0f, "0.0"},
      {-0.0f, "-0.0"},
      {0.25f, "0.25"},
      {123456.0f, "123456.0"},
      {1234567.0f, "1.234567e+06"},
      {0.0001f, "0.0001"},
      {0.00001f, "1e-05"},
      {-2.5e-20f, "-2.5e-20"},
      {3.0e38f, "3e+38"},
      {std::nanf(""), "null"},
      {std::numeric_limits<float>::infinity(), "null"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(written_float(c.number), c.text) << c.text;
    if (std::isfinite(c.number)) {
      EXPECT_EQ(to_compact(Json(c.number)), c.text) << c.text;
    }
  }
}

// The document serialiser's digit generator sometimes settles on a different
// digit string of the same length (3933407.8 against 3933407.7 for one
// value); both read back exactly. So across all floats the writer must give
// text that reads back as the same number and is never longer, and on page
// coordinates, the values answers are full of, the very same text.
TEST(JsonWriterFloat, ReadsBackExactlyAndMatchesTheSerialiserOnPageCoordinates) {
  std::mt19937 random(20261214);
  int compared = 0;
  while (compared < 200000) {
    float number = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
    if (!std::isfinite(number)) continue;
    std::string text = written_float(number);
    float read_back = 0;
    auto parsed = std::from_chars(text.data(), text.data() + text.size(), read_back);
    ASSERT_EQ(parsed.ptr, text.data() + text.size()) << text;
    ASSERT_EQ(std::bit_cast<std::uint32_t>(read_back), std::bit_cast<std::uint32_t>(number))
        << text;
    ASSERT_LE(text.size(), to_compact(Json(number)).size()) << text;
    ++compared;
  }
  for (int step = 0; step <= 20 * 1200; ++step) {
    float number = static_cast<float>(step) / (20.0f * 792.0f);
    ASSERT_EQ(written_float(number), to_compact(Json(number))) << step;
  }
}

TEST(JsonWriter, WritesTheSameTextAsTheDocumentSerialiser) {
  const std::string awkward = "quote \" slash \\ tab \t line\n bell \x07 é 𝄞";
  JsonWriter out;
  out.begin_array();
  out.begin_object();
  out.key("name");
  out.value(awkward);
  out.key("n");
  out.value(std::int64_t{-42});
  out.key("list");
  out.begin_array();
  out.begin_object();
  out.key("x");
  out.value(0.5f);
  out.end_object();
  out.begin_array();
  out.end_array();
  out.value(std::int64_t{65535});
  out.end_array();
  out.key("empty");
  out.begin_object();
  out.end_object();
  out.end_object();
  out.value(std::string_view("second"));
  out.end_array();

  Json expected = Json::array();
  Json object = Json::object();
  object["name"] = awkward;
  object["n"] = -42;
  object["list"] = Json::array({Json::object({{"x", 0.5f}}), Json::array(), 65535});
  object["empty"] = Json::object();
  expected.push_back(object);
  expected.push_back("second");
  EXPECT_EQ(out.take(), to_compact(expected));
}

}  // namespace
}  // namespace qm
