#pragma once
// Reading a command's JSON arguments from its payload, with the texts the page
// is answered with when an argument is missing or does not decode.

#include <string>
#include <string_view>

#include "base/json_record.h"
#include "base/result.h"
#include "commands/command_call.h"

namespace sorvanelle {

std::string invalid_args_text(std::string_view key, std::string_view command,
                              std::string_view detail);
std::string missing_key_text(std::string_view command, std::string_view key);
std::string bytes_payload_text(std::string_view command, std::string_view key);

// The payload member `key`, or the full rejection text.
Result<const JsonValue*, std::string> find_argument(const CommandCall& call, std::string_view key);

// The payload member `key` decoded as a T, or the full rejection text.
template <typename T>
Result<T, std::string> read_argument(const CommandCall& call, std::string_view key) {
  auto member = find_argument(call, key);
  if (!member) return fail(std::move(member).error());
  auto decoded = from_json<T>(**member);
  if (!decoded) return fail(invalid_args_text(key, call.name, decoded.error().text()));
  return std::move(*decoded);
}

}  // namespace sorvanelle
