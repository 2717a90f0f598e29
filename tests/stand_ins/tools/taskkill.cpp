// taskkill "/PID <n> [/T] [/F]", run only when the script sets "kill": every
// other run just prints its script, so no test ends a process by accident.
// "/T" is accepted, but only the named processes end: the programs tests start
// have no children of their own.

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "behaviours.h"
#include "os.h"
#include "output.h"
#include "text.h"

namespace sorvanelle::fake_tools {
namespace {

int usage_error(std::string_view problem) {
  put_err("ERROR: " + std::string(problem) + "\r\nType \"TASKKILL /?\" for usage.\r\n");
  return 1;
}

// Decimal digits only: a sign or a blank could reach kill() as a group or -1.
std::optional<std::uint32_t> read_pid(std::string_view text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  std::uint32_t pid = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), pid);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return pid;
}

}  // namespace

int taskkill(const Invocation& call) {
  std::vector<std::string> pids;
  bool force = false;
  for (std::size_t i = 0; i < call.args.size(); ++i) {
    const std::string option = lowercase(call.args[i]);
    if (option == "/pid") {
      if (i + 1 >= call.args.size())
        return usage_error("Invalid syntax. Value expected for '/PID'.");
      pids.push_back(call.args[++i]);
    } else if (option == "/f") {
      force = true;
    } else if (option != "/t") {
      return usage_error("Invalid argument/option - '" + call.args[i] + "'.");
    }
  }
  if (pids.empty())
    return usage_error("Invalid syntax. Neither /FI nor /PID nor /IM were specified.");

  int exit_code = 0;
  for (const std::string& text : pids) {
    const auto pid = read_pid(text);
    // Wine gives a freed process id to the next process at once, often to this
    // very taskkill; ending itself would look like a success that never ran.
    const EndOutcome outcome =
        pid && *pid != own_process_id() ? end_process(*pid, force) : EndOutcome::not_found;
    switch (outcome) {
      case EndOutcome::ended:
        put_out("SUCCESS: The process with PID " + text + " has been terminated.\r\n");
        break;
      case EndOutcome::not_found:
        put_err("ERROR: The process \"" + text + "\" not found.\r\n");
        if (exit_code == 0) exit_code = 128;
        break;
      case EndOutcome::denied:
        put_err("ERROR: The process with PID " + text +
                " could not be terminated.\r\nReason: Access is denied.\r\n");
        if (exit_code == 0) exit_code = 1;
        break;
    }
  }
  return exit_code;
}

}  // namespace sorvanelle::fake_tools
