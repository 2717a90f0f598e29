/*
 * Decodes JSON text into two small records and writes one back, checking that types are matched
 * without conversion and that errors name the expected type and the place. The records describe
 * themselves through static members, which parse_as and to_json use to find field names, order and
 * accepted forms.
 */
#include "base/json_record.h"

#include <gtest/gtest.h>

namespace sorvanelle {
namespace {

// The order in json_fields is part of the format: it decides which array element fills which field
// and the order in which members are written. The std::optional fields accept null; host does not.
struct Endpoint {
  std::string host;
  std::uint16_t port = 0;
  std::optional<bool> tls;
  std::optional<std::vector<std::string>> tags;

  static constexpr std::string_view json_name = "Endpoint";
  static constexpr bool json_array_form = true;
  static constexpr auto json_fields() {
    return std::make_tuple(json_field("host", &Endpoint::host), json_field("port", &Endpoint::port),
                           json_field("tls", &Endpoint::tls), json_field("tags", &Endpoint::tags));
  }
};

// Declares no json_array_form, which is the difference from Endpoint that the array test relies
// on.
struct ObjectOnly {
  std::string url;
  static constexpr std::string_view json_name = "ObjectOnly";
  static constexpr auto json_fields() {
    return std::make_tuple(json_field("url", &ObjectOnly::url));
  }
};

struct Case {
  const char* name;
  const char* text;
  const char* error;  // nullptr: decodes
};

// A wrong value is placed at its last byte: 70000 fills columns 20 to 24, so column 24 is
// reported. A missing field is known only once the object closes, so its column is that of the
// brace. An array of the wrong length is likewise placed at its closing bracket.
TEST(JsonRecord, DecodesByExactTypes) {
  const Case cases[] = {
      {"object", R"({"host":"a","port":443})", nullptr},
      {"unknown keys skipped", R"({"host":"a","port":1,"extra":{"x":[1]}})", nullptr},
      {"array form", R"(["a", 443, true, ["x"]])", nullptr},
      {"null optional", R"({"host":"a","port":1,"tls":null})", nullptr},
      {"missing field", R"({"port":1})", "missing field `host` at line 1 column 10"},
      {"string for bool", R"({"host":"a","port":1,"tls":"true"})",
       "invalid type: string \"true\", expected a boolean at line 1 column 33"},
      {"float for integer", R"({"host":"a","port":443.0})",
       "invalid type: floating point `443.0`, expected u16 at line 1 column 24"},
      {"integer out of range", R"({"host":"a","port":70000})",
       "invalid value: integer `70000`, expected u16 at line 1 column 24"},
      {"null for required text", R"({"host":null,"port":1})",
       "invalid type: null, expected a string at line 1 column 12"},
      {"number in a list of texts", R"({"host":"a","port":1,"tags":["x",2]})",
       "invalid type: integer `2`, expected a string at line 1 column 34"},
      {"short array", "[]",
       "invalid length 0, expected struct Endpoint with 4 elements at line 1 column 2"},
      {"long array", R"(["a",1,null,null,null])",
       "invalid length 5, expected struct Endpoint with 4 elements at line 1 column 22"},
      {"scalar", "5", "invalid type: integer `5`, expected struct Endpoint at line 1 column 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = parse_as<Endpoint>(c.text);
    if (c.error == nullptr) {
      // The error is streamed only when the check fails, so error() is not called on a successful
      // result.
      EXPECT_TRUE(result) << result.error().text();
    } else {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error().text(), c.error);
    }
  }
}

TEST(JsonRecord, ArrayFormOnlyWhereTheRecordAllowsIt) {
  auto result = parse_as<ObjectOnly>(R"(["x"])");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "invalid type: sequence, expected struct ObjectOnly");
}

// An unset optional is written as null, not left out, whereas a list that is set but empty stays
// [].
TEST(JsonRecord, WritesFieldsInDeclaredOrderWithNullForUnset) {
  Endpoint e{"h", 8080, std::nullopt, std::vector<std::string>{}};
  EXPECT_EQ(to_json(e).dump(), R"({"host":"h","port":8080,"tls":null,"tags":[]})");
}

// The ordered JSON type is needed here: nlohmann's default object sorts its keys and would put "a"
// first.
TEST(JsonRecord, FreeFormValuesKeepTheirOrder) {
  auto result = parse_as<nlohmann::ordered_json>(R"({"b":1,"a":[true,null,1.5,"x"]})");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->dump(), R"({"b":1,"a":[true,null,1.5,"x"]})");
}

}  // namespace
}  // namespace sorvanelle
