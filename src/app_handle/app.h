#pragma once
// The application handle that commands receive: where the application's data
// lives and the services the commands act through. The program builds one
// from the real platform; tests build one over a scratch folder and fakes.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/local_ports.h"
#include "base/result.h"
#include "build_settings.h"
#include "app_handle/settings_effects.h"

namespace sorvanelle::platform {
class ChildProcess;
struct ChildSpec;
class HeldProgram;
struct HttpClientOptions;
class Registry;
class ToolRunner;
class ProcessTable;
}  // namespace sorvanelle::platform

namespace sorvanelle {

struct App {
  // The per-user roaming application-data folder (not yet joined with the
  // application identifier), or the resolver's error text.
  std::function<Result<std::filesystem::path, std::string>()> roaming_app_data_dir;
  // The folder of the installed resources (the shipped core's `bin` lives
  // there), the running executable's path and the process's working folder.
  std::function<Result<std::filesystem::path, std::string>()> resource_dir;
  std::function<Result<std::filesystem::path, std::string>()> executable_path;
  std::function<Result<std::filesystem::path, std::string>()> working_dir;
  // The process arguments, the program path first; an argument that is not
  // valid Unicode is nullopt.
  std::function<std::vector<std::optional<std::string>>()> process_arguments;
  // The system's temporary folder (the fallback base of several paths).
  std::function<std::filesystem::path()> temp_dir;
  // An environment variable's value; none when unset or not valid Unicode.
  std::function<std::optional<std::string>(std::string_view name)> environment_variable;
  // Whether the process runs elevated; false when the query fails.
  std::function<bool()> is_elevated;
  // The registry (the POSIX build's stand-in), the system's programs
  // (schtasks, netsh, taskkill, ...) and the process list.
  platform::Registry* registry = nullptr;
  platform::ToolRunner* tools = nullptr;
  platform::ProcessTable* processes = nullptr;
  // Launches the core from its held program file; empty: the platform's own
  // launch. Tests set it to hand back a child whose end they control.
  std::function<Result<std::unique_ptr<platform::ChildProcess>, std::string>(
      platform::HeldProgram& program, const platform::ChildSpec& spec)>
      spawn_core;
  // Tells running programs that the per-user proxy settings changed.
  std::function<Result<void, std::string>()> notify_proxy_change;
  // Hands a link to the desktop's handler for it (the default browser); the
  // handler's failure text. Only web links are passed (open_url checks them).
  std::function<Result<void, std::string>(std::string_view url)> open_url;
  // The elevation prompt's start of a program (ShellExecuteW "runas"): its
  // result, above 32 when the program started.
  std::function<std::intptr_t(const std::filesystem::path& program)> start_elevated;
  // The desktop program: the path the logon task starts and restart_as_admin
  // starts elevated, or the lookup's error text. Set by the desktop program's
  // run step to its own executable; empty in the command-line tool, which
  // never registers itself at logon nor starts itself again (it would only
  // print its usage there).
  std::function<Result<std::filesystem::path, std::string>()> desktop_program;
  // Set by the desktop program: end it with a status, or start it anew with
  // the same arguments. Both leave through the program's exit clean-up. Empty
  // where there is no desktop program (the command-line tool).
  std::function<void(int status)> exit_program;
  std::function<void()> restart_program;
  // Where the vendor's account service is reached: https on its build-time
  // host in the program; tests point it at a loopback server.
  struct ServiceEndpoint {
    bool https = true;
    std::string host;
    std::uint16_t port = 443;
  };
  // The program sets the vendor's host (kept masked in the program);
  // left empty, no request can go anywhere.
  ServiceEndpoint account_service{true, "", 443};
  // The core controller's port on 127.0.0.1, as the written configuration
  // sets it; tests point it at a loopback server. Only the port: the secret
  // goes to loopback and nowhere else.
  std::uint16_t core_controller_port = local_ports::kController;
  // The public IPv4 echo service of the external IP checks (its root answers
  // the caller's address as plain text), and the port on 127.0.0.1 of the
  // core's HTTP proxy that they ask through. Tests point both at loopback
  // servers: the service is outside, and the proxy port is a fixed one.
  ServiceEndpoint external_ip_service{true, "api.ipify.org", 443};
  std::uint16_t local_proxy_port = local_ports::kHttpProxy;
  // Tests only: points the clients of the vendor's services (the subscription
  // and the account service) at a loopback stand-in of the vendor (connect
  // target, trusted test certificates). Empty in the program.
  std::function<void(platform::HttpClientOptions&)> adjust_vendor_client;
  SettingsEffects* settings_effects = nullptr;
  // Serialises writers of settings.json within this process; recursive so a
  // read-change-write of the settings can hold it around a save.
  std::recursive_mutex settings_write_lock;
};

}  // namespace sorvanelle
