/*
 * Checks JSON reading and writing. parse_json gives a document or an error text, and is stricter
 * than the format demands: repeated keys and nesting beyond 64 levels are refused, and an optional
 * filter can drop values during the read. to_compact and to_pretty turn a document back into text,
 * with keys in insertion order, short floats and replacements for bytes that are not UTF-8.
 */
#include "util/json.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(JsonParse, RefusesDuplicateMembersAtAnyDepth) {
  // The second case repeats a key with the same value, which is refused as well.
  for (const char* text : {R"({"a":1,"a":2})", R"({"x":{"b":1,"b":1}})", R"([{"k":1,"k":[]}])"}) {
    auto parsed = parse_json(text);
    ASSERT_FALSE(parsed) << text;
    EXPECT_NE(parsed.error().find("duplicate member"), std::string::npos) << parsed.error();
  }
  // The same key in sibling objects is fine.
  EXPECT_TRUE(parse_json(R"([{"k":1},{"k":2}])"));
}

TEST(JsonParse, RefusesTrailingTextAndBrokenInput) {
  // 1e999 is well formed but too large for a double, and is refused rather than read as infinity.
  for (const char* text : {R"({"a":1} x)", R"({"a":)", "", "1e999"}) {
    EXPECT_FALSE(parse_json(text)) << text;
  }
}

// Text nesting `levels` arrays (or objects) inside each other.
std::string nested(int levels, bool objects) {
  // The innermost 1 is not a level: nested(2, false) gives [[1]].
  std::string open = objects ? R"({"k":)" : "[";
  std::string close = objects ? "}" : "]";
  std::string text;
  for (int i = 0; i < levels; ++i) text += open;
  text += "1";
  for (int i = 0; i < levels; ++i) text += close;
  return text;
}

TEST(JsonParse, RefusesNestingDeeperThanTheLimit) {
  struct Case {
    int levels;
    bool objects;
    bool accepted;
  };
  // 64 is the last accepted depth for arrays and objects alike. The cases of 100000 levels must
  // end in the same plain error, not in a stack overflow.
  const Case cases[] = {{64, false, true}, {65, false, false},     {64, true, true},
                        {65, true, false}, {100000, false, false}, {100000, true, false},
                        {1, false, true}};
  for (const Case& c : cases) {
    auto parsed = parse_json(nested(c.levels, c.objects));
    EXPECT_EQ(parsed.has_value(), c.accepted) << c.levels << (c.objects ? " objects" : " arrays");
    if (!c.accepted) {
      EXPECT_EQ(parsed.error(), "nesting deeper than 64 levels");
    }
  }
  // Mixed, and only the deepest point counts: 64 levels beside each other pass.
  EXPECT_TRUE(parse_json("[" + nested(63, true) + "," + nested(63, false) + "]"));
  // The object around the arrays is a level too: 1 + 64 = 65.
  EXPECT_FALSE(parse_json(R"({"a":)" + nested(64, false) + "}"));
}

TEST(JsonParse, AFilterDropsValuesAsTheyAreRead) {
  // Keeps the first two entries of the top-level array.
  int entries = 0;
  auto parsed = parse_json(
      R"([{"n":1},[2],3,{"n":4},5])", [&](int depth, Json::parse_event_t event, const Json&) {
        // An entry is complete at its end event or, for a scalar, at its value event. Start events
        // are left out so that no entry is counted twice.
        bool ends = event == Json::parse_event_t::object_end ||
                    event == Json::parse_event_t::array_end || event == Json::parse_event_t::value;
        // Only entries ending at depth 1 raise the count: {"n":1} and [2] make it 1 and 2 and
        // stay, 3 makes it 3 and is dropped. The inner 2 is at depth 2 and passes uncounted.
        return !(ends && depth == 1) || ++entries <= 2;
      });
  ASSERT_TRUE(parsed) << parsed.error();
  EXPECT_EQ(to_compact(*parsed), R"([{"n":1},[2]])");
  // The checks still run with a filter.
  EXPECT_FALSE(
      parse_json(R"({"a":1,"a":2})", [](int, Json::parse_event_t, const Json&) { return true; }));
}

TEST(JsonParse, KeepsIntegersApartFromFloats) {
  auto parsed = parse_json(R"({"u":1,"i":-1,"f":1.5,"e":1e3,"z":1.0})");
  ASSERT_TRUE(parsed);
  // is_number_integer is true for signed and unsigned alike, so -1 needs the extra check below.
  EXPECT_TRUE((*parsed)["u"].is_number_unsigned());
  EXPECT_TRUE((*parsed)["i"].is_number_integer());
  EXPECT_FALSE((*parsed)["i"].is_number_unsigned());
  for (const char* key : {"f", "e", "z"}) EXPECT_TRUE((*parsed)[key].is_number_float()) << key;
}

TEST(JsonWrite, CompactInInsertionOrderWithShortestFloats) {
  Json page = Json::object();
  page["w"] = 612.0f;
  page["h"] = 792.0f;
  EXPECT_EQ(to_compact(page), R"({"w":612.0,"h":792.0})");

  // The digits need only identify the float, so a third ends at 0.33333334 instead of running on
  // as a double would.
  Json numbers = Json::array({0.95f, 1.0f, 1.0f / 3.0f, 0.1f});
  EXPECT_EQ(to_compact(numbers), "[0.95,1.0,0.33333334,0.1]");

  Json ordered = Json::object();
  ordered["zeta"] = 1;
  ordered["alpha"] = "x";
  EXPECT_EQ(to_compact(ordered), R"({"zeta":1,"alpha":"x"})");
}

TEST(JsonWrite, BytesThatAreNotUtf8BecomeReplacementCharacters) {
  // A file name may hold any bytes; writing it must not throw.
  Json value = Json::object();
  // 0xe9 opens a three-byte UTF-8 sequence that the slash cuts short, and 0xff never occurs in
  // UTF-8. Each becomes U+FFFD, the bytes ef bf bd, and the slash survives.
  value["path"] = std::string("/home/caf\xe9/a\xff.pdf");
  EXPECT_EQ(to_compact(value), "{\"path\":\"/home/caf\xef\xbf\xbd/a\xef\xbf\xbd.pdf\"}");
  EXPECT_EQ(to_pretty(value), "{\n  \"path\": \"/home/caf\xef\xbf\xbd/a\xef\xbf\xbd.pdf\"\n}");
}

TEST(JsonWrite, FloatsReadBackToTheSameValue) {
  for (float value : {612.0f, 0.95f, 1.0f / 3.0f, 1e-7f, 123456.79f, 0.0012345f}) {
    auto parsed = parse_json(to_compact(Json(value)));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->get<float>(), value);
  }
}

}  // namespace
}  // namespace qm
