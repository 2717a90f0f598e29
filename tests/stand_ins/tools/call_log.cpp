#include "call_log.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

#include "folder_files.h"
#include "os.h"

namespace sorvanelle::fake_tools {

void append_call(const Invocation& call) {
  nlohmann::ordered_json record;
  record["tool"] = call.tool;
  record["args"] = call.args;
  // What decides where PowerShell loads its modules from.
  const std::optional<std::string> module_path = environment_variable("PSModulePath");
  record["PSModulePath"] = module_path ? nlohmann::ordered_json(*module_path) : nullptr;
  // POSIX arguments may hold bytes that are not UTF-8; JSON cannot carry them,
  // and a lost record would hide the call altogether.
  append_to_file(call.folder / kCallLogFile,
                 record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
}

}  // namespace sorvanelle::fake_tools
