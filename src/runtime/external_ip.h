#pragma once
// Which IPv4 address the Internet sees for this machine, asked of a public
// echo service through the core's local HTTP proxy or along the system's own
// routes, and the route the question took. Every outcome, failures included,
// is a check record: the page shows it and never receives an error.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "base/json_record.h"
#include "base/result.h"
#include "platform/tool_runner.h"
#include "runtime/core_runtime_state.h"
#include "app_handle/app.h"

namespace sorvanelle::platform {
class HttpClient;
}

namespace sorvanelle {

struct ExternalIpCheck {
  std::string mode;   // "proxy", or the runtime status's mode for a direct check
  std::string route;  // "windows-system-proxy", "tun-system-route", "direct-system-route"
  std::string endpoint;
  std::string proxy_endpoint;  // "127.0.0.1:20809", or "system-route" for a direct check
  bool success = false;
  std::optional<std::string> ip;  // exactly one of ip and error is set
  std::optional<std::string> error;

  static constexpr std::string_view json_name = "ExternalIpCheck";
  static constexpr auto json_fields() {
    using C = ExternalIpCheck;
    return std::make_tuple(json_field("mode", &C::mode), json_field("route", &C::route),
                           json_field("endpoint", &C::endpoint),
                           json_field("proxyEndpoint", &C::proxy_endpoint),
                           json_field("success", &C::success), json_field("ip", &C::ip),
                           json_field("error", &C::error));
  }
};

inline constexpr std::string_view kEmptyBodyError = "external IP endpoint returned an empty body";
inline constexpr std::string_view kTunDiagnosticsSeparator = "\n\nTUN diagnostics:\n";
inline constexpr std::string_view kTunDiagnosticsFailure =
    "failed to collect TUN diagnostics: PowerShell route command failed: ";
inline constexpr std::chrono::milliseconds kExternalIpRetryPause{700};

// "https://host", with ":port" only when the port is not the scheme's own.
std::string service_url(const App::ServiceEndpoint& service);

// Asks `service` up to `tries` times (at least once), pausing between failed
// tries; the trimmed answer, or the last try's failure text.
Result<std::string, std::string> fetch_external_ip(
    platform::HttpClient& client, const App::ServiceEndpoint& service, unsigned tries,
    std::chrono::milliseconds pause = kExternalIpRetryPause);

// Always through the local proxy, whether or not a core runs.
ExternalIpCheck external_ip_via_proxy(const App& app);

// Through the local proxy while a PROXY core runs, otherwise directly; a failed
// direct check in TUN mode carries the route diagnostics. Takes the runtime
// lock only inside check_runtime, never across the requests.
ExternalIpCheck check_external_route(App& app, CoreRuntimeState& state);

// The PowerShell script that lists the IPv4 routes a TUN core should own and
// the addresses of its interface.
std::string_view tun_diagnostics_script();

// How PowerShell runs it: a module path of the system's own module folder
// only, and a time limit.
platform::ToolRunOptions tun_diagnostics_run();

// The script's output, or why there is none.
std::string collect_tun_diagnostics(App& app);

}  // namespace sorvanelle
