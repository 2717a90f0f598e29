#pragma once
// The strict JSON reader used for everything the page, a file or a peer sends.
//
// Stricter than nlohmann-json on its own, which accepts a byte-order mark and
// keeps the last of two equal keys: both are errors here, because a settings
// file or a request whose meaning depends on which duplicate wins is not one
// we should act on. Nesting is limited so that no input can exhaust the stack
// of the reader or of anything that walks the result.

#include <cstddef>
#include <string>
#include <string_view>

#include "base/json_value.h"
#include "base/result.h"

namespace sorvanelle {

inline constexpr std::size_t kJsonMaxDepth = 128;

struct JsonError {
  std::string message;  // without the position
  JsonPosition position;
  bool has_position = true;

  // "message at line L column C", the form every caller shows.
  std::string text() const;
};

// Parses exactly one JSON value, with optional whitespace around it.
Result<JsonValue, JsonError> parse_json(std::string_view text);

}  // namespace sorvanelle
