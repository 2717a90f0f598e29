#include "runtime/external_ip.h"

#include <thread>
#include <utility>
#include <vector>

#include "base/path_text.h"
#include "base/utf8.h"
#include "base/white_space.h"
#include "platform/http_client.h"
#include "platform/tool_runner.h"
#include "runtime/core_runtime.h"

namespace sorvanelle {
namespace {

constexpr std::chrono::milliseconds kRequestDeadline{8'000};
constexpr unsigned kTries = 3;
constexpr std::string_view kSystemRoute = "system-route";
// The route listing answers within seconds; a WMI provider that hangs must
// not keep the check from answering.
constexpr std::chrono::milliseconds kTunDiagnosticsLimit{30'000};

// powershell.exe is not in the system folder itself but in this subfolder of
// it; the runner only ever starts programs below the system folder.
constexpr std::string_view kPowerShell = "WindowsPowerShell/v1.0/powershell";

// Given to PowerShell as it stands, its leading spaces included.
// clang-format off
constexpr std::string_view kTunDiagnosticsScript =
    "\n"
    "                $routes = Get-NetRoute -AddressFamily IPv4 -ErrorAction SilentlyContinue |\n"
    "                    Where-Object { $_.InterfaceAlias -eq 'SorvanelleVPN' -or $_.DestinationPrefix -in @('0.0.0.0/0','0.0.0.0/1','128.0.0.0/1') } |\n"
    "                    Select-Object ifIndex,InterfaceAlias,DestinationPrefix,NextHop,RouteMetric |\n"
    "                    Format-Table -AutoSize | Out-String\n"
    "                $ips = Get-NetIPAddress -AddressFamily IPv4 -InterfaceAlias 'SorvanelleVPN' -ErrorAction SilentlyContinue |\n"
    "                    Select-Object InterfaceIndex,IPAddress,PrefixLength,SkipAsSource |\n"
    "                    Format-Table -AutoSize | Out-String\n"
    "                \"routes:`n$routes`naddresses:`n$ips\"\n"
    "            ";
// clang-format on

std::string output_text(const std::string& bytes) {
  return std::string(trim_white_space(decode_utf8_lossy(bytes)));
}

std::string send_error_text(const platform::HttpError& error) {
  std::string text(platform::http_error_kind_text(error.kind));
  if (!error.text.empty()) text += ": " + error.text;
  return text;
}

std::string status_error_text(int status) {
  return std::string(status < 500 ? "HTTP status client error (" : "HTTP status server error (") +
         std::to_string(status) + ")";
}

std::unique_ptr<platform::HttpClient> make_check_client(platform::ProxyPolicy proxy,
                                                        std::string proxy_host_port) {
  platform::HttpClientOptions options;
  options.deadline = kRequestDeadline;
  options.proxy = proxy;
  options.proxy_host_port = std::move(proxy_host_port);
  return platform::make_http_client(std::move(options));
}

constexpr std::string_view kNoClient = "the HTTP client could not be created";

void set_outcome(ExternalIpCheck& check, Result<std::string, std::string> outcome) {
  check.success = outcome.has_value();
  if (outcome) {
    check.ip = std::move(*outcome);
  } else {
    check.error = std::move(outcome).error();
  }
}

}  // namespace

std::string service_url(const App::ServiceEndpoint& service) {
  const std::uint16_t own_port = service.https ? 443 : 80;
  std::string url = std::string(service.https ? "https://" : "http://") + service.host;
  if (service.port != own_port) url += ":" + std::to_string(service.port);
  return url;
}

Result<std::string, std::string> fetch_external_ip(platform::HttpClient& client,
                                                   const App::ServiceEndpoint& service,
                                                   unsigned tries,
                                                   std::chrono::milliseconds pause) {
  if (tries == 0) tries = 1;
  platform::HttpRequest request;
  request.method = platform::HttpMethod::Get;
  request.scheme = service.https ? platform::HttpScheme::Https : platform::HttpScheme::Http;
  request.host = service.host;
  request.port = service.port;
  request.path_and_query = "/";
  // The echo service answers one address.
  request.max_body_bytes = 64 * 1024;

  std::string last_failure;
  for (unsigned attempt = 1;; ++attempt) {
    auto response = client.send(request);
    if (!response) {
      last_failure = send_error_text(response.error());
    } else if (response->status >= 400 && response->status <= 599) {
      last_failure = status_error_text(response->status);
    } else {
      std::string address = output_text(response->body);
      if (!address.empty()) return address;
      last_failure = std::string(kEmptyBodyError);
    }
    if (attempt >= tries) return fail(std::move(last_failure));
    std::this_thread::sleep_for(pause);
  }
}

ExternalIpCheck external_ip_via_proxy(const App& app) {
  const std::string proxy_endpoint = "127.0.0.1:" + std::to_string(app.local_proxy_port);
  ExternalIpCheck check;
  check.mode = "proxy";
  check.route = "windows-system-proxy";
  check.endpoint = service_url(app.external_ip_service);
  check.proxy_endpoint = proxy_endpoint;
  // Every request goes to the core's proxy, HTTPS through a CONNECT tunnel;
  // neither the environment's proxy nor the Windows one is looked at.
  auto client = make_check_client(platform::ProxyPolicy::Explicit, proxy_endpoint);
  if (!client) {
    check.error = std::string(kNoClient);
    return check;
  }
  set_outcome(check, fetch_external_ip(*client, app.external_ip_service, kTries));
  return check;
}

ExternalIpCheck check_external_route(App& app, CoreRuntimeState& state) {
  const CoreRuntimeStatus status = check_runtime(app, state);
  if (status.running && status.mode == "proxy") return external_ip_via_proxy(app);

  ExternalIpCheck check;
  check.mode = status.mode;
  const bool tun = status.mode == "tun";
  check.route = tun ? "tun-system-route" : "direct-system-route";
  check.endpoint = service_url(app.external_ip_service);
  check.proxy_endpoint = std::string(kSystemRoute);
  // No proxy of any kind: the answer must travel the system's own routes,
  // which is what this check reports on.
  auto client = make_check_client(platform::ProxyPolicy::None, "");
  if (!client) {
    check.error = std::string(kNoClient);
    return check;
  }
  set_outcome(check, fetch_external_ip(*client, app.external_ip_service, kTries));
  if (!check.success && tun) {
    *check.error += kTunDiagnosticsSeparator;
    *check.error += collect_tun_diagnostics(app);
  }
  return check;
}

platform::ToolRunOptions tun_diagnostics_run() {
  // PowerShell loads Get-NetRoute from the first module folder that has it,
  // and the user's own Documents folder comes first by default: anyone who
  // can write there would run code in our elevated process. Only the
  // system's own module folder is searched.
  const std::filesystem::path modules =
      platform::system_tool_dir() / "WindowsPowerShell" / "v1.0" / "Modules";
  platform::ToolRunOptions options;
  options.environment = {{"PSModulePath", path_text(modules)}};
  options.limit = kTunDiagnosticsLimit;
  return options;
}

std::string_view tun_diagnostics_script() {
  return kTunDiagnosticsScript;
}

std::string collect_tun_diagnostics(App& app) {
  if (app.tools == nullptr) return std::string(kTunDiagnosticsFailure) + "no program runner";
  const std::vector<std::string> args = {"-NoProfile",       "-NonInteractive",
                                         "-ExecutionPolicy", "Bypass",
                                         "-Command",         std::string(kTunDiagnosticsScript)};
  auto output = app.tools->run(kPowerShell, args, tun_diagnostics_run());
  if (!output) return std::string(kTunDiagnosticsFailure) + output.error();
  if (output->exit_code != 0) {
    std::string reason = output_text(output->standard_error);
    if (reason.empty()) reason = output_text(output->standard_output);
    return std::string(kTunDiagnosticsFailure) + reason;
  }
  return output_text(output->standard_output);
}

}  // namespace sorvanelle
