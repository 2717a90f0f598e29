#include "commands/dispatcher.h"

#include <exception>
#include <memory>
#include <string>

#include "commands/config_commands.h"
#include "commands/connections_command.h"
#include "commands/desktop_commands.h"
#include "commands/diagnostics_commands.h"
#include "commands/external_ip_commands.h"
#include "commands/latency_commands.h"
#include "commands/launch_plan_command.h"
#include "commands/proxy_health_commands.h"
#include "commands/restart_commands.h"
#include "commands/runtime_commands.h"
#include "commands/settings_commands.h"
#include "commands/subscription_commands.h"
#include "commands/telegram_commands.h"

namespace sorvanelle {
namespace {

// Rows are in the order of the page's command list; commands that this build
// does not have yet are absent, so calling them answers "not found".
constexpr CommandRow kCommandTable[] = {
    {"get_app_status", RunsAs::Inline, &get_app_status_command},
    {"fetch_subscription", RunsAs::Task, &fetch_subscription_command},
    {"disconnect", RunsAs::Inline, &disconnect_command},
    {"run_security_probe", RunsAs::Inline, &run_security_probe_command},
    {"get_planned_core_config", RunsAs::Inline, &get_planned_core_config_command},
    {"prepare_core_config", RunsAs::Inline, &prepare_core_config_command},
    {"get_core_launch_plan", RunsAs::Inline, &get_core_launch_plan_command},
    {"start_core", RunsAs::Inline, &start_core_command},
    {"restart_as_admin", RunsAs::Inline, &restart_as_admin_command},
    {"restart_app", RunsAs::Inline, &restart_app_command},
    {"stop_core", RunsAs::Inline, &stop_core_command},
    {"get_core_runtime_status", RunsAs::Inline, &get_core_runtime_status_command},
    {"get_proxy_health", RunsAs::Inline, &get_proxy_health_command},
    {"repair_stale_proxy", RunsAs::Inline, &repair_stale_proxy_command},
    {"get_runtime_log", RunsAs::Inline, &get_runtime_log_command},
    {"check_external_ip_via_proxy", RunsAs::Task, &check_external_ip_via_proxy_command},
    {"check_external_route", RunsAs::Task, &check_external_route_command},
    {"cleanup_orphan_core", RunsAs::Inline, &cleanup_orphan_core_command},
    {"check_prepared_host_latency", RunsAs::Task, &check_prepared_host_latency_command},
    {"check_hosts_latency", RunsAs::Task, &check_hosts_latency_command},
    {"get_settings", RunsAs::Inline, &get_settings_command},
    {"save_settings", RunsAs::Inline, &save_settings_command},
    {"create_tg_auth_session", RunsAs::Task, &create_tg_auth_session_command},
    {"poll_tg_auth_status", RunsAs::Task, &poll_tg_auth_status_command},
    {"get_telegram_profile", RunsAs::Task, &get_telegram_profile_command},
    {"open_url", RunsAs::Task, &open_url_command},
    {"pick_exe_file", RunsAs::Task, &pick_exe_file_command},
    {"get_running_processes", RunsAs::Task, &get_running_processes_command},
    {"is_autostart_launch", RunsAs::Inline, &is_autostart_launch_command},
    {"get_network_connections", RunsAs::Task, &get_network_connections_command},
    {"export_diagnostics", RunsAs::Task, &export_diagnostics_command},
};

// No exception may cross into the shell: a command that throws is answered
// with the exception's text, like any other failure.
void run_body(const CommandRow& row, DispatchContext& context, CommandCall& call) {
  try {
    row.body(context, call);
  } catch (const std::exception& e) {
    call.responder.reject(std::string("command ") + std::string(row.name) + " failed: " + e.what());
  } catch (...) {
    call.responder.reject(std::string("command ") + std::string(row.name) + " failed");
  }
}

}  // namespace

std::span<const CommandRow> command_table() {
  return kCommandTable;
}

bool invoke_dispatch(DispatchContext& context, CommandCall& call) {
  return invoke_dispatch(kCommandTable, context, call);
}

bool invoke_dispatch(std::span<const CommandRow> table, DispatchContext& context,
                     CommandCall& call) {
  const CommandRow* row = nullptr;
  for (const auto& candidate : table) {
    if (candidate.name == call.name) {
      row = &candidate;
      break;
    }
  }
  if (row == nullptr) return false;

  if (row->runs_as == RunsAs::Inline) {
    run_body(*row, context, call);
    return true;
  }
  // The task owns the call until it answers; nothing waits for it or cancels it.
  auto owned = std::make_shared<CommandCall>(std::move(call));
  context.runtime.spawn([row, &context, owned] { run_body(*row, context, *owned); });
  return true;
}

void invoke_handler(DispatchContext& context, CommandCall& call) {
  if (!invoke_dispatch(context, call)) {
    call.responder.reject("Command " + call.name + " not found");
  }
}

}  // namespace sorvanelle
