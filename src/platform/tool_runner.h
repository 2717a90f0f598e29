#pragma once
// Runs the system's own programs (schtasks, tasklist, taskkill, netsh, cmd,
// ipconfig, route, powershell) by absolute path from the system folder.
//
// The programs run with this process's rights, which are elevated: a bare name
// would be searched in the current and the program's folder first, where anyone
// who can write there could plant a program of that name.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace sorvanelle::platform {

struct ToolOutput {
  std::uint32_t exit_code = 0;
  std::string standard_output;  // raw bytes as the program wrote them
  std::string standard_error;
};

class ToolRunner {
 public:
  virtual ~ToolRunner() = default;
  // Starts `<system folder>/<name>` (".exe" added on Windows) with `args`, each
  // passed as one argument, no console window and standard input empty; waits
  // for it to end. Fails with the system's error text when it cannot be started.
  virtual Result<ToolOutput, std::string> run(std::string_view name,
                                              const std::vector<std::string>& args) = 0;
};

// The folder the system's programs live in (Windows: GetSystemDirectoryW).
std::filesystem::path system_tool_dir();

// Runs programs from `folder`; tests pass a folder of recording fakes.
std::unique_ptr<ToolRunner> make_tool_runner(std::filesystem::path folder);

// Runs the program at `program` (an absolute path) the same way; used for
// programs outside the system folder and by the runner above.
Result<ToolOutput, std::string> run_program(const std::filesystem::path& program,
                                            const std::vector<std::string>& args);

}  // namespace sorvanelle::platform
