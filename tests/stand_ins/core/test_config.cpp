/*
 * Writes the scripted output first in every case, then hangs, returns a scripted code or checks
 * the configuration for real, in that order of precedence.
 */
#include "test_config.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "core_config.h"
#include "log.h"

namespace stand_in_core {
namespace {

// Adds no line feed, and flushes so that the text is out before a hang begins.
void write_raw(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

}  // namespace

int test_config(const Arguments& arguments, const TestControl& control) {
  write_raw(stdout, control.standard_output);
  write_raw(stderr, control.standard_error);
  if (control.hang) {
    // Until killed: the system must give up on a test that does not end.
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
  }
  // A scripted 0 counts too: it accepts the configuration without reading it.
  if (control.exit_code) return *control.exit_code;

  auto text = read_core_config(arguments.config);
  if (!text) {
    error_line(text.error());
    return 1;
  }
  if (auto checked = check_core_config(arguments.config, *text); !checked) {
    error_line(checked.error());
    return 1;
  }
  log_line("configuration file " + arguments.config + " is valid");
  return 0;
}

}  // namespace stand_in_core
