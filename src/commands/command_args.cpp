#include "commands/command_args.h"

namespace sorvanelle {

std::string invalid_args_text(std::string_view key, std::string_view command,
                              std::string_view detail) {
  std::string text = "invalid args `";
  text.append(key).append("` for command `").append(command).append("`: ").append(detail);
  return text;
}

std::string missing_key_text(std::string_view command, std::string_view key) {
  std::string text = "command ";
  text.append(command).append(" missing required key ").append(key);
  return text;
}

std::string bytes_payload_text(std::string_view command, std::string_view key) {
  std::string text = "command ";
  text.append(command)
      .append(" expected a value for key ")
      .append(key)
      .append(" but the IPC call used a bytes payload");
  return text;
}

Result<const JsonValue*, std::string> find_argument(const CommandCall& call, std::string_view key) {
  if (std::holds_alternative<BytesPayload>(call.payload)) {
    return fail(invalid_args_text(key, call.name, bytes_payload_text(call.name, key)));
  }
  const JsonValue* member = std::get<JsonValue>(call.payload).find(key);
  if (member == nullptr) {
    return fail(invalid_args_text(key, call.name, missing_key_text(call.name, key)));
  }
  return member;
}

}  // namespace sorvanelle
