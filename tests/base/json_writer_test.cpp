/*
 * Writes value trees as compact text and compares it byte for byte. Trees come from the reader,
 * where a float carries its source text, or are assembled by hand, where text may be missing, keys
 * may repeat and bytes may not be UTF-8.
 */
#include "base/json_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "base/json_reader.h"

namespace sorvanelle {
namespace {

// A failed parse is recorded as a failure and an empty value is returned, so the caller's loop
// goes on to its remaining rows.
JsonValue read(const std::string& text) {
  auto value = parse_json(text);
  if (!value) {
    ADD_FAILURE() << text << ": " << value.error().text();
    return {};
  }
  return *value;
}

// Each number read and written back alone.
TEST(JsonWriter, NumbersADoubleWouldRoundKeepTheirText) {
  // The source spelling survives only where the double would lose something: 1e5 comes out as
  // 100000.0 and 2.50 as 2.5, but 1e400 stays as it was read.
  const struct {
    const char* read;
    const char* written;
  } cases[] = {
      // A double holds these: written as before, in nlohmann's form.
      {"1.5", "1.5"},
      {"2.50", "2.5"},
      {"1e5", "100000.0"},
      {"0.1", "0.1"},
      {"-0.0", "-0.0"},
      {"1.5e308", "1.5e+308"},
      {"0.30000000000000004", "0.30000000000000004"},
      {"-9223372036854775808", "-9223372036854775808"},
      {"18446744073709551615", "18446744073709551615"},
      // These it would round, or cannot hold at all.
      {"18446744073709551616", "18446744073709551616"},
      {"100000000000000000000", "100000000000000000000"},
      {"-100000000000000000000", "-100000000000000000000"},
      {"1e400", "1e400"},
      {"-1E+400", "-1E+400"},
      {"1e-400", "1e-400"},
      {"123456789012345678901234567890.5", "123456789012345678901234567890.5"},
      {"0.1000000000000000000000000001", "0.1000000000000000000000000001"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.read);
    for (const auto order : {JsonMemberOrder::AsRead, JsonMemberOrder::ByKey}) {
      EXPECT_EQ(to_compact_text(read(c.read), order), c.written);
    }
  }
}

// ByKey sorts by byte value, so "B" comes before "a", and it sorts nested objects too; array
// elements keep their places. The control byte U+0001 is escaped, while 0x7F and é pass through
// unescaped.
TEST(JsonWriter, OrdersMembersAsAskedAndEscapesLikeNlohmann) {
  const JsonValue value =
      read(R"({"b":{"z":1,"a":[true,null]},"B":"q\"\\\n\u0001\u007f/é","a":{}})");
  EXPECT_EQ(to_compact_text(value, JsonMemberOrder::AsRead),
            "{\"b\":{\"z\":1,\"a\":[true,null]},\"B\":\"q\\\"\\\\\\n\\u0001\x7f/é\",\"a\":{}}");
  EXPECT_EQ(to_compact_text(value, JsonMemberOrder::ByKey),
            "{\"B\":\"q\\\"\\\\\\n\\u0001\x7f/é\",\"a\":{},\"b\":{\"a\":[true,null],\"z\":1}}");
}

TEST(JsonWriter, ValuesBuiltInTheProgramAreWrittenSafely) {
  JsonValue object;
  object.kind = JsonValue::Kind::Object;
  JsonValue first;
  first.kind = JsonValue::Kind::String;
  first.text = "bad \xFF byte";
  JsonValue second;
  second.kind = JsonValue::Kind::Float;
  second.floating = 0.25;  // no text: never read
  // Members are a plain list, so nothing stops a repeated key here; sorted output keeps the later
  // value, 0.25.
  object.members.emplace_back("k", first);
  object.members.emplace_back("k", second);
  object.members.emplace_back("\xC3", JsonValue{});
  EXPECT_EQ(to_compact_text(object, JsonMemberOrder::ByKey),
            "{\"k\":0.25,\"\xEF\xBF\xBD\":null}");  // the later of one key
  // The first "k" was dropped above, so it is written alone to show its bad byte replaced by
  // U+FFFD.
  EXPECT_EQ(to_compact_text(object.members[0].second, JsonMemberOrder::AsRead),
            "\"bad \xEF\xBF\xBD byte\"");
}

}  // namespace
}  // namespace sorvanelle
