#pragma once
// Runs the system's own programs (schtasks, tasklist, taskkill, netsh, cmd,
// ipconfig, route, powershell) by absolute path from the system folder.
//
// The programs run with this process's rights, which are elevated: a bare name
// would be searched in the current and the program's folder first, where anyone
// who can write there could plant a program of that name.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"

namespace sorvanelle::platform {

struct ToolOutput {
  std::uint32_t exit_code = 0;
  std::string standard_output;  // raw bytes as the program wrote them
  std::string standard_error;
};

// How long the system's programs may run unless the caller says otherwise: a
// tool that hangs (a stuck WMI query behind netsh or PowerShell, a hung
// tasklist) must not hold a thread, and its caller, for ever.
inline constexpr std::chrono::milliseconds kToolRunLimit{60'000};

struct ToolRunOptions {
  // Variables set in the program's environment, replacing any of the same
  // name (ASCII case ignored on Windows); the rest is this process's own.
  std::vector<std::pair<std::string, std::string>> environment = {};
  // The program, and whatever it started itself, is ended when it runs
  // longer; the run then fails with "did not finish within {} s".
  std::chrono::milliseconds limit = kToolRunLimit;
};

class ToolRunner {
 public:
  virtual ~ToolRunner() = default;
  // Starts `<system folder>/<name>` (".exe" added on Windows) with `args`, each
  // passed as one argument, no console window and standard input empty; waits
  // for it to end. Fails with the system's error text when it cannot be started.
  Result<ToolOutput, std::string> run(std::string_view name, const std::vector<std::string>& args) {
    return run(name, args, ToolRunOptions{});
  }
  virtual Result<ToolOutput, std::string> run(std::string_view name,
                                              const std::vector<std::string>& args,
                                              const ToolRunOptions& options) = 0;
};

// The folder the system's programs live in (Windows: GetSystemDirectoryW).
std::filesystem::path system_tool_dir();

// Runs programs from `folder`; tests pass a folder of recording fakes.
std::unique_ptr<ToolRunner> make_tool_runner(std::filesystem::path folder);

// Runs the program at `program` (an absolute path) the same way; used for
// programs outside the system folder and by the runner above.
Result<ToolOutput, std::string> run_program(const std::filesystem::path& program,
                                            const std::vector<std::string>& args,
                                            const ToolRunOptions& options = {});

}  // namespace sorvanelle::platform
