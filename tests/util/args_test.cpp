/*
 * Pins down how a command's JSON arguments are read. parse_arguments turns the raw text into an
 * object, and Args, made from a command name and such an object, hands out typed values by key.
 * Each accessor gives either the value or an error text naming the command and the key, and values
 * of another JSON kind are refused rather than converted. Several tests compare whole messages, so
 * a change of wording fails here.
 */
#include "util/args.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

// Only for text known to parse, because the result is used without a check.
Json parse(const char* text) {
  return *parse_json(text);
}

TEST(Args, MissingKeyNamesCommandAndKey) {
  Json object = parse(R"({"path":"a.pdf"})");
  Args args("page_words", object);
  auto page = args.u16("page");
  ASSERT_FALSE(page);
  EXPECT_EQ(page.error(), "command page_words missing required key page");
}

TEST(Args, SixteenBitPageNumbers) {
  struct Case {
    const char* value;
    bool accepted;
  };
  // The range is 0 to 65535, so 70000 must be refused and not wrap round to 4464. 1.0 and 1e3 are
  // whole in value, but the parser stores them as floats, and floats are refused.
  const Case cases[] = {{"0", true},      {"65535", true}, {"-1", false},   {"65536", false},
                        {"70000", false}, {"1.5", false},  {"1.0", false},  {"1e3", false},
                        {"\"3\"", false}, {"null", false}, {"true", false}, {"[]", false}};
  for (const Case& c : cases) {
    Json object = parse((std::string(R"({"page":)") + c.value + "}").c_str());
    auto page = Args("page_words", object).u16("page");
    EXPECT_EQ(page.has_value(), c.accepted) << c.value;
    if (!c.accepted) {
      // The rest of the message varies with the value, so only the start is compared.
      EXPECT_TRUE(page.error().starts_with("invalid args `page` for command `page_words`: "))
          << page.error();
    }
  }
}

TEST(Args, ThirtyTwoBitSignedWidths) {
  struct Case {
    const char* value;
    bool accepted;
  };
  // Both ends of the signed 32-bit range and the first number beyond each. Unlike u16, this
  // accepts -1.
  const Case cases[] = {{"-2147483648", true}, {"2147483647", true},   {"-1", true},
                        {"2147483648", false}, {"-2147483649", false}, {"612.5", false}};
  for (const Case& c : cases) {
    Json object = parse((std::string(R"({"width":)") + c.value + "}").c_str());
    EXPECT_EQ(Args("page_image", object).i32("width").has_value(), c.accepted) << c.value;
  }
}

TEST(Args, StringsAndBooleansAreNotCoerced) {
  Json object = parse(R"({"path":7,"flag":"true"})");
  Args args("doc_info", object);
  EXPECT_EQ(args.string("path").error(),
            "invalid args `path` for command `doc_info`: expected a string, found 7");
  EXPECT_FALSE(args.boolean("flag"));
}

TEST(Args, OptionalObjectAcceptsAbsentNullOrObject) {
  // A missing key and an explicit null are both accepted, so callers may leave the properties out
  // either way.
  for (const char* text : {R"({})", R"({"props":null})", R"({"props":{"n":1}})"}) {
    Json object = parse(text);
    EXPECT_TRUE(Args("track", object).optional_object("props")) << text;
  }
  Json object = parse(R"({"props":"x"})");
  auto props = Args("track", object).optional_object("props");
  ASSERT_FALSE(props);
  EXPECT_TRUE(props.error().starts_with("invalid args `props` for command `track`: "));
}

TEST(Args, TextHoldingNulIsRefusedNamingTheField) {
  struct Case {
    const char* object;
    const char* key;
    bool list;
    const char* error;
  };
  const Case cases[] = {
      {R"({"path":"/x/out\u0000"})", "path", false,
       "invalid args `path` for command `c`: the text holds a NUL character (U+0000)"},
      {R"({"path":"\u0000"})", "path", false,
       "invalid args `path` for command `c`: the text holds a NUL character (U+0000)"},
      {R"({"terms":["ok","a\u0000b"]})", "terms", true,
       "invalid args `terms` for command `c`: item 2 holds a NUL character (U+0000)"},
      {R"({"kinds":["\u0000"]})", "kinds", true,
       "invalid args `kinds` for command `c`: item 1 holds a NUL character (U+0000)"},
  };
  for (const Case& c : cases) {
    Json object = parse(c.object);
    Args args("c", object);
    std::string error = c.list ? args.string_list(c.key).error() : args.string(c.key).error();
    EXPECT_EQ(error, c.error) << c.object;
  }
  // Other control characters are text like any other.
  Json object = parse(R"({"path":"a\u0001b","terms":["\t"]})");
  // The literal is split because \x takes every hex digit that follows: "\x01b" would be the
  // single character 0x1b.
  EXPECT_EQ(Args("c", object).string("path"),
            "a\x01"
            "b");
  EXPECT_TRUE(Args("c", object).string_list("terms"));
}

TEST(Args, ArgumentTextParsesToAnObjectOrSaysWhyNot) {
  // Empty text means a command without arguments, although parse_json itself refuses it.
  EXPECT_EQ(parse_arguments(""), Json::object());
  EXPECT_EQ(parse_arguments(R"({"a":1})"), parse(R"({"a":1})"));
  // The object and 65000 arrays go far past the limit, and the refusal has to come as an ordinary
  // error instead of exhausting the stack.
  std::string deep = R"({"job":)" + std::string(65000, '[') + std::string(65000, ']') + "}";
  auto refused = parse_arguments(deep);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "The arguments are not valid JSON: nesting deeper than 64 levels");
  auto broken = parse_arguments(R"({"path":)");
  ASSERT_FALSE(broken);
  EXPECT_TRUE(broken.error().starts_with("The arguments are not valid JSON: ")) << broken.error();
}

}  // namespace
}  // namespace qm
