#include "util/json.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(JsonParse, RefusesDuplicateMembersAtAnyDepth) {
  for (const char* text : {R"({"a":1,"a":2})", R"({"x":{"b":1,"b":1}})", R"([{"k":1,"k":[]}])"}) {
    auto parsed = parse_json(text);
    ASSERT_FALSE(parsed) << text;
    EXPECT_NE(parsed.error().find("duplicate member"), std::string::npos) << parsed.error();
  }
  // The same key in sibling objects is fine.
  EXPECT_TRUE(parse_json(R"([{"k":1},{"k":2}])"));
}

TEST(JsonParse, RefusesTrailingTextAndBrokenInput) {
  for (const char* text : {R"({"a":1} x)", R"({"a":)", "", "1e999"}) {
    EXPECT_FALSE(parse_json(text)) << text;
  }
}

TEST(JsonParse, KeepsIntegersApartFromFloats) {
  auto parsed = parse_json(R"({"u":1,"i":-1,"f":1.5,"e":1e3,"z":1.0})");
  ASSERT_TRUE(parsed);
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

  Json numbers = Json::array({0.95f, 1.0f, 1.0f / 3.0f, 0.1f});
  EXPECT_EQ(to_compact(numbers), "[0.95,1.0,0.33333334,0.1]");

  Json ordered = Json::object();
  ordered["zeta"] = 1;
  ordered["alpha"] = "x";
  EXPECT_EQ(to_compact(ordered), R"({"zeta":1,"alpha":"x"})");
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
