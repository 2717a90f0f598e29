#pragma once
// Starting, watching and stopping the one core this process owns.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "base/json_record.h"
#include "base/result.h"
#include "runtime/core_runtime_state.h"
#include "runtime/runtime_error.h"
#include "app_handle/app.h"

namespace sorvanelle {

struct StartCoreRequest {
  std::string mode;
  std::string host_id;

  static constexpr std::string_view json_name = "StartCoreRequest";
  static constexpr bool json_array_form = true;
  static constexpr auto json_fields() {
    return std::make_tuple(json_field("mode", &StartCoreRequest::mode),
                           json_field("hostId", &StartCoreRequest::host_id));
  }
};

struct CoreRuntimeStatus {
  std::string core;
  std::string mode;
  std::optional<std::string> host_id;
  bool running = false;
  std::optional<std::uint32_t> pid;
  std::string message;
  std::optional<std::string> log_path;
  bool system_proxy_enabled = false;
  std::optional<std::string> proxy_endpoint;

  static constexpr std::string_view json_name = "CoreRuntimeStatus";
  static constexpr auto json_fields() {
    using S = CoreRuntimeStatus;
    return std::make_tuple(json_field("core", &S::core), json_field("mode", &S::mode),
                           json_field("hostId", &S::host_id), json_field("running", &S::running),
                           json_field("pid", &S::pid), json_field("message", &S::message),
                           json_field("logPath", &S::log_path),
                           json_field("systemProxyEnabled", &S::system_proxy_enabled),
                           json_field("proxyEndpoint", &S::proxy_endpoint));
  }
};

Result<CoreRuntimeStatus, RuntimeError> start_core(App& app, CoreRuntimeState& state,
                                                   const StartCoreRequest& request);

// Takes the core out of the state, puts the system proxy back, ends the core
// and waits for it. StopFailed when it cannot be ended or does not end within
// the bound; the state is empty and the proxy restored either way.
Result<CoreRuntimeStatus, RuntimeError> stop_runtime(App& app, CoreRuntimeState& state);

// The status without failing; a core found exited is reaped and its system
// proxy put back.
CoreRuntimeStatus check_runtime(App& app, CoreRuntimeState& state);

}  // namespace sorvanelle
