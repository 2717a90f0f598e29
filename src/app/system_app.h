#pragma once
// The application handle of the running program, over the real platform.

#include <memory>

#include "platform/process_table.h"
#include "platform/registry.h"
#include "platform/tool_runner.h"
#include "app_handle/app.h"

namespace sorvanelle::app {

// The platform services the handle points at; they live as long as it.
struct SystemServices {
  std::unique_ptr<platform::Registry> registry = platform::make_system_registry();
  std::unique_ptr<platform::ToolRunner> tools =
      platform::make_tool_runner(platform::system_tool_dir());
  std::unique_ptr<platform::ProcessTable> processes = platform::make_system_process_table();
};

// Points every resolver of `app` at this machine's folders and facts, and its
// services at `services`. The resource folder is the executable's folder,
// where the installer puts the shipped resources.
void use_system_services(App& app, SystemServices& services);

}  // namespace sorvanelle::app
