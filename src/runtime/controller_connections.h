#pragma once
// The running core's open connections, asked of its controller on loopback
// and handed on as the controller wrote them.

#include <optional>
#include <string>
#include <string_view>

#include "base/json_value.h"
#include "base/result.h"
#include "runtime/core_runtime_state.h"
#include "app_handle/app.h"

namespace sorvanelle {

enum class ControllerErrorKind {
  NotRunning,     // no core held, or the one held has exited
  NoActiveMode,   // the held core's mode names no configuration file
  MissingSecret,  // no core folder, no readable file, or no non-empty secret in it
  Send,           // no connection, no answer within the deadline
  Parse,          // the body is not one JSON value
};

struct ControllerError {
  ControllerErrorKind kind;
  std::string detail;  // the client's or the reader's text, for Send and Parse; never the secret
};

std::string controller_error_text(const ControllerError& error);

// The value of the first "secret:" line whose value is not empty, without
// surrounding white space, then double quotes, then single quotes.
std::optional<std::string> read_controller_secret(std::string_view config_text);

// Reads the secret back from the running mode's prepared file on every call:
// the file is the only place it is kept. Takes the runtime lock only inside
// check_runtime, never across the file read or the request.
Result<JsonValue, ControllerError> get_network_connections(App& app, CoreRuntimeState& state);

}  // namespace sorvanelle
