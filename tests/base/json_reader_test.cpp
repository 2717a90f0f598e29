#include "base/json_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace sorvanelle {
namespace {

struct RejectCase {
  const char* name;
  std::string text;
  std::string message;  // the whole error text, position included
};

TEST(JsonReader, RejectsWhatNlohmannAloneWouldAccept) {
  const RejectCase cases[] = {
      {"byte-order mark", "\xEF\xBB\xBF{}", "a byte-order mark is not allowed at line 1 column 1"},
      {"duplicate key", "{\"mode\": \"tun\",\n \"mode\": \"proxy\"}",
       "duplicate field `mode` at line 2 column 7"},
      {"duplicate key in a nested object", "[{\"a\":1,\"b\":2,\"a\":3}]",
       "duplicate field `a` at line 1 column 17"},
      {"trailing text", "{} x",
       "syntax error while parsing value - invalid literal; last read: '{} x'; expected end of "
       "input at line 1 column 4"},
      {"empty input", "",
       "syntax error while parsing value - unexpected end of input; expected '[', '{', or a "
       "literal at line 1 column 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = parse_json(c.text);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text(), c.message);
  }
}

TEST(JsonReader, DuplicateDetectionHoldsForLargeObjects) {
  std::string text = "{";
  for (int i = 0; i < 100; ++i) text += "\"k" + std::to_string(i) + "\":0,";
  EXPECT_TRUE(parse_json(text + "\"last\":1}"));
  auto duplicate = parse_json(text + "\"k7\":1}");
  ASSERT_FALSE(duplicate);
  EXPECT_EQ(duplicate.error().message, "duplicate field `k7`");
}

TEST(JsonReader, NestingIsBoundedWithoutExhaustingTheStack) {
  const std::string deep(100000, '[');
  auto result = parse_json(deep);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "recursion limit exceeded");

  std::string at_limit = std::string(kJsonMaxDepth, '[') + std::string(kJsonMaxDepth, ']');
  EXPECT_TRUE(parse_json(at_limit));
  std::string over = "[" + at_limit + "]";
  EXPECT_FALSE(parse_json(over));
}

TEST(JsonReader, KeepsExactNumberTypesAndMemberOrder) {
  auto result = parse_json(R"({"z": 443, "a": 443.0, "m": -1, "big": 18446744073709551615})");
  ASSERT_TRUE(result);
  const auto& members = result->members;
  ASSERT_EQ(members.size(), 4u);
  EXPECT_EQ(members[0].first, "z");
  EXPECT_EQ(members[0].second.kind, JsonValue::Kind::Integer);
  EXPECT_EQ(members[1].second.kind, JsonValue::Kind::Float);
  EXPECT_EQ(members[1].second.text, "443.0");
  EXPECT_EQ(members[2].second.integer, -1);
  EXPECT_EQ(members[3].second.kind, JsonValue::Kind::Unsigned);
}

TEST(JsonReader, RejectsInvalidUtf8InStrings) {
  auto result = parse_json("\"\xC3\x28\"");
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().message.find("UTF-8"), std::string::npos) << result.error().text();
}

TEST(JsonReader, ShortensALongLastReadQuote) {
  auto result = parse_json("\"" + std::string(5000, 'x') + "\\q\"");
  ASSERT_FALSE(result);
  EXPECT_LT(result.error().message.size(), 200u) << result.error().message;
}

}  // namespace
}  // namespace sorvanelle
