#pragma once
// The strict JSON reader used for everything the page, a file or a peer sends.
//
// Stricter than nlohmann-json on its own, which accepts a byte-order mark and
// keeps the last of two equal keys: both are errors here, because a settings
// file or a request whose meaning depends on which duplicate wins is not one
// we should act on. Nesting is limited so that no input can exhaust the stack
// of the reader or of anything that walks the result. A raw NUL byte, which
// nlohmann takes for the end of the input, is an error wherever it stands.
// Messages quote only a short piece of the input.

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
//
// A number beyond the range of a double (1e400) is read, not refused: it is
// a Kind::Float whose value is infinite, with its text as written, so no
// typed read takes it and a writer can give it back unchanged.
Result<JsonValue, JsonError> parse_json(std::string_view text);

// At most a few dozen bytes of `piece`, cut at a character boundary, for a
// message that quotes the input: what was read may hold a password.
std::string json_excerpt(std::string_view piece);

}  // namespace sorvanelle
