#pragma once
// What the folder's script tells a tool to do instead of its own behaviour.

#include <optional>
#include <string>

#include "invocation.h"

namespace sorvanelle::fake_tools {

struct ScriptedRun {
  std::string standard_output;
  std::string standard_error;
  int exit_code = 0;
  bool end_processes = false;  // taskkill: really end the processes it names
  bool hold = false;           // write "<tool>.pid" and wait until ended
};

// The first rule for `call.tool` whose "args" are the leading arguments of the
// call (no "args": every call), or nullopt. Throws on a malformed script.
std::optional<ScriptedRun> find_scripted_run(const Invocation& call);

}  // namespace sorvanelle::fake_tools
