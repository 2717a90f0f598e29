// mihomo (stand-in): answers the command lines the system starts the proxy
// core with, so that tests can run the whole start, watch and stop path
// without the real core. README.md describes what it does and its control
// file.

#include <csignal>
#include <exception>
#include <string>

#include "arguments.h"
#include "control_file.h"
#include "log.h"
#include "platform/console.h"
#include "platform/paths.h"
#include "run_core.h"
#include "test_config.h"

int main() {
  sorvanelle::platform::use_binary_standard_streams();
  // The core outlives the app that started it when the app dies: a closed
  // log pipe or a hung-up terminal must not end it. Windows has neither
  // signal, and no job object is made here.
#ifdef SIGPIPE
  std::signal(SIGPIPE, SIG_IGN);
#endif
#ifdef SIGHUP
  std::signal(SIGHUP, SIG_IGN);
#endif
  using namespace stand_in_core;
  try {
    auto args = sorvanelle::platform::process_arguments();
    if (!args.empty()) args.erase(args.begin());
    auto arguments = parse_arguments(args);
    if (!arguments) {
      error_line(arguments.error() + "\n" + std::string(kUsage));
      return 2;
    }
    auto program = sorvanelle::platform::executable_path();
    if (!program) {
      error_line("cannot find the program's folder: " + program.error());
      return 2;
    }
    auto control = read_control_file(program->parent_path());
    if (!control) {
      error_line(control.error());
      return 2;
    }
    return arguments->mode == Mode::kTestConfig ? test_config(*arguments, control->test)
                                                : run_core(*arguments, *control);
  } catch (const std::exception& error) {
    error_line(std::string("stand-in core failed: ") + error.what());
    return 1;
  }
}
