#pragma once
// A JSON value as the strict reader gives it: the exact type of every number
// (443 is an integer, 443.0 is not), members in document order, and where each
// value ended in the text so that messages can point at it.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sorvanelle {

struct JsonPosition {
  std::uint32_t line = 1;    // 1-based
  std::uint32_t column = 0;  // bytes read on that line, as the reader reports positions
};

struct JsonMember;

struct JsonValue {
  enum class Kind { Null, Bool, Integer, Unsigned, Float, String, Array, Object };
  using Member = JsonMember;

  Kind kind = Kind::Null;
  bool boolean = false;
  std::int64_t integer = 0;     // Kind::Integer
  std::uint64_t unsigned_ = 0;  // Kind::Unsigned: above the range of int64
  double floating = 0;          // Kind::Float; infinite beyond the range of a double
  std::string text;             // Kind::String; for Kind::Float the number as written
  std::vector<JsonValue> items;
  std::vector<Member> members;
  JsonPosition end;  // just after the value (after the closing bracket of a container)

  bool is_null() const { return kind == Kind::Null; }
  // The member with `key`, or nullptr (also when this is not an object).
  const JsonValue* find(std::string_view key) const;
};

// One member of an object. A struct of its own rather than std::pair: a pair
// of an incomplete JsonValue cannot be named inside JsonValue itself.
struct JsonMember {
  JsonMember(std::string key, JsonValue value) : first(std::move(key)), second(std::move(value)) {}
  std::string first;
  JsonValue second;
};

}  // namespace sorvanelle
