/*
 * Parses small texts and checks either the resulting value tree or the error, in two forms: text()
 * ends with the line and column, while message holds the words alone. The rejected inputs pin down
 * where a fault is placed, and the accepted ones pin down member order, number kinds and the
 * source spelling kept for floats. Depth, object size and very wide numbers are each pushed past
 * what a simple parse would meet.
 */
#include "base/json_reader.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace sorvanelle {
namespace {

using namespace std::string_literals;

// The text is a std::string because some rows contain a NUL byte. Those rows need the s suffix:
// built from a plain literal, the string would end at the first NUL and the row would test
// something else.
struct RejectCase {
  const char* name;
  std::string text;
  std::string message;  // the whole error text, position included
};

// Columns count bytes from 1 and restart on each line; empty input reports column 0. A duplicate
// is placed at the closing quote of the repeated key: in the second line of that row, a space, the
// opening quote and four letters put it at column 7. The last row has a stray comma at column 4
// and a NUL at column 5, so a scan that reported NUL bytes before parsing would fail it.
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
      // nlohmann alone stops at a NUL byte as if the input ended there.
      {"NUL after an array", "[{\"name\":\"x\",\"uri\":\"vless://u@h:1\"}]\0junk"s,
       "a NUL byte is not allowed at line 1 column 37"},
      {"NUL alone", "\0"s, "a NUL byte is not allowed at line 1 column 1"},
      {"NUL on a later line", "{\"a\":\n [1,\0]}"s, "a NUL byte is not allowed at line 2 column 5"},
      {"NUL after a number", "{\"a\":12\0}"s, "a NUL byte is not allowed at line 1 column 8"},
      {"NUL inside a string", "[\"pa\0ss\"]"s, "a NUL byte is not allowed at line 1 column 5"},
      {"NUL inside a literal", "[tr\0e]"s, "a NUL byte is not allowed at line 1 column 4"},
      {"NUL after a backslash", "[\"\\\0\"]"s, "a NUL byte is not allowed at line 1 column 4"},
      {"NUL in a \\u escape", "[\"\\u00\0\"]"s, "a NUL byte is not allowed at line 1 column 7"},
      {"NUL inside a UTF-8 sequence", "[\"\xC3\0\"]"s,
       "a NUL byte is not allowed at line 1 column 4"},
      {"an earlier fault is reported first", "[1,,\0]"s,
       "syntax error while parsing value - unexpected ','; expected '[', '{', or a literal at "
       "line 1 column 4"},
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
  // The text is left open after a comma, so each parse below completes it with its own last
  // member: a new key first, then a repeat of one from near the start.
  for (int i = 0; i < 100; ++i) text += "\"k" + std::to_string(i) + "\":0,";
  EXPECT_TRUE(parse_json(text + "\"last\":1}"));
  auto duplicate = parse_json(text + "\"k7\":1}");
  ASSERT_FALSE(duplicate);
  EXPECT_EQ(duplicate.error().message, "duplicate field `k7`");
}

// The brackets are never closed, so a reader without a depth limit would reach the end of the
// input or run out of stack. Expecting the recursion message shows that it stopped earlier.
TEST(JsonReader, NestingIsBoundedWithoutExhaustingTheStack) {
  const std::string deep(100000, '[');
  auto result = parse_json(deep);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "recursion limit exceeded");

  // The limit is inclusive: exactly kJsonMaxDepth nested arrays parse, and one more pair around
  // them is refused.
  std::string at_limit = std::string(kJsonMaxDepth, '[') + std::string(kJsonMaxDepth, ']');
  EXPECT_TRUE(parse_json(at_limit));
  std::string over = "[" + at_limit + "]";
  EXPECT_FALSE(parse_json(over));
}

// Members stay in source order, not sorted. 443 and 443.0 are equal in value but differ in kind,
// and the float keeps its spelling. 18446744073709551615 is the largest unsigned 64-bit value, too
// big for a signed one, hence its own kind.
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
  // 0xC3 opens a two-byte sequence, but 0x28 is not a continuation byte.
  auto result = parse_json("\"\xC3\x28\"");
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().message.find("UTF-8"), std::string::npos) << result.error().text();
}

// A number outside the range of a double is no error: its text is kept exactly, while the floating
// value becomes an infinity or, for 1e-400, zero. 1.5e308 still fits and must stay finite.
TEST(JsonReader, ReadsNumbersBeyondTheRangeOfADouble) {
  // Ten to the power 400 written out in full, without point or exponent; it must still come back
  // as a Float.
  const std::string digits400 = "1" + std::string(400, '0');
  auto result = parse_json(R"({"x":1e400,"neg":-1E+400,"long":)" + digits400 +
                           R"(,"edge":1.5e308,"tiny":1e-400,"list":[9e308,2,"1e400"],"z":7})");
  ASSERT_TRUE(result) << result.error().text();
  struct Expect {
    const char* key;
    std::string text;
    double value;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const Expect floats[] = {
      {"x", "1e400", inf},          {"neg", "-1E+400", -inf}, {"long", digits400, inf},
      {"edge", "1.5e308", 1.5e308}, {"tiny", "1e-400", 0.0},
  };
  for (const auto& e : floats) {
    SCOPED_TRACE(e.key);
    const JsonValue* v = result->find(e.key);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->kind, JsonValue::Kind::Float);
    EXPECT_EQ(v->text, e.text);
    EXPECT_EQ(v->floating, e.value);
  }
  const JsonValue* list = result->find("list");
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->items.size(), 3u);
  EXPECT_EQ(list->items[0].text, "9e308");
  EXPECT_EQ(list->items[1].integer, 2);
  EXPECT_EQ(list->items[2].text, "1e400");  // a string, untouched
  // Reading the member after the list shows that parsing went on correctly past the wide numbers.
  EXPECT_EQ(result->find("z")->integer, 7);
}

// Positions must refer to the text as given, even after a number no double can hold. In the
// duplicate row 1e400 fills columns 6 to 10, which puts the second key's closing quote at column
// 14; handling the number as shorter or longer text would shift that.
TEST(JsonReader, FaultsAfterAWideNumberKeepTheirPlace) {
  const RejectCase cases[] = {
      {"after the number", "[1e400,\n x]",
       "syntax error while parsing value - invalid literal; last read: '1e400,<U+000A> x' at line "
       "2 column 2"},
      {"number glued to junk", "[1e400e5]",
       "syntax error while parsing array - invalid literal; last read: '1e400e'; expected ']' "
       "at line 1 column 7"},
      {"NUL after it", "[1e400\0]"s, "a NUL byte is not allowed at line 1 column 7"},
      {"duplicate after it", R"({"a":1e400,"a":1})", "duplicate field `a` at line 1 column 14"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = parse_json(c.text);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text(), c.message);
  }
}

// The messages reach the page and the logs; what they quote may be a secret.
TEST(JsonReader, MessagesQuoteOnlyAShortPieceAndNoLibraryNames) {
  // The secret is 89 characters long. The checks below look for its first 32 and its last 32, so a
  // message may quote a shorter piece but not a long run from either end. The last text holds no
  // secret; there the size bound is what catches a message that quotes all 400 digits.
  const std::string secret = "correct-horse-battery-staple-" + std::string(60, 'k');
  const std::string texts[] = {
      R"({"password":")" + secret,                         // unterminated string
      R"({"password":")" + secret + R"(\q"})",             // bad escape
      R"({"password":")" + secret + "\n\x01\"}",           // control byte
      R"({"password":)" + secret + "}",                    // bare word
      R"({")" + secret + R"(":1,")" + secret + R"(":2})",  // duplicate key
      "[" + std::string(400, '9') + "e99999999999999999999x]",
  };
  for (const auto& text : texts) {
    SCOPED_TRACE(text);
    auto result = parse_json(text);
    ASSERT_FALSE(result);
    const std::string message = result.error().text();
    EXPECT_EQ(message.find("json.exception"), std::string::npos) << message;
    EXPECT_EQ(message.find("parse error"), std::string::npos) << message;
    EXPECT_EQ(message.find(secret.substr(0, 32)), std::string::npos) << message;
    EXPECT_EQ(message.find(secret.substr(secret.size() - 32)), std::string::npos) << message;
    EXPECT_LT(message.size(), 200u) << message;
  }
}

}  // namespace
}  // namespace sorvanelle
