/*
 * Fills an App with callbacks into the platform layer and with raw pointers to the services that
 * SystemServices owns. Folders, arguments and environment variables are asked for at each call of
 * a resolver, not when the handle is set up. Fields not assigned here, such as spawn_core,
 * desktop_program and settings_effects, keep the value they had.
 */
#include "app/system_app.h"

#include <system_error>

#include "platform/elevated_start.h"
#include "platform/elevation.h"
#include "platform/environment.h"
#include "platform/error_text.h"
#include "platform/internet_settings.h"
#include "platform/paths.h"
#include "platform/shell_open.h"
#include "subscription/request_texts.h"

namespace sorvanelle::app {

void use_system_services(App& app, SystemServices& services) {
  // get() passes no ownership: resetting a service later would leave the pointer in app dangling.
  app.registry = services.registry.get();
  app.tools = services.tools.get();
  app.processes = services.processes.get();
  app.notify_proxy_change = [] { return platform::notify_internet_settings_changed(); };
  app.open_url = [](std::string_view url) { return platform::open_with_shell(url); };
  app.start_elevated = [](const std::filesystem::path& program) {
    return platform::start_elevated(program);
  };
  app.roaming_app_data_dir = [] { return platform::roaming_app_data_dir(); };
  app.executable_path = [] { return platform::executable_path(); };
  app.resource_dir = []() -> Result<std::filesystem::path, std::string> {
    auto exe = platform::executable_path();
    if (!exe) return fail(std::move(exe).error());
    return exe->parent_path();
  };
  app.working_dir = []() -> Result<std::filesystem::path, std::string> {
    // With an error code the lookup reports failure through ec instead of throwing, so it can be
    // returned as text.
    std::error_code ec;
    auto dir = std::filesystem::current_path(ec);
    if (ec) return fail(platform::error_text(ec));
    return dir;
  };
  app.temp_dir = [] { return platform::temp_dir(); };
  app.account_service = {true, vendor_account_host(), 443};
  app.environment_variable = [](std::string_view name) {
    return platform::environment_variable(name);
  };
  app.process_arguments = [] { return platform::process_arguments(); };
  app.is_elevated = [] {
    auto elevated = platform::process_is_elevated();
    // The first operand asks whether the query succeeded, the second what it answered.
    return elevated && *elevated;
  };
}

}  // namespace sorvanelle::app
