// schtasks: "/create" and "/delete" over a task table, with the texts Windows
// prints. Other forms (/query, /run, ...) are only recorded and succeed.

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "behaviours.h"
#include "output.h"
#include "task_state.h"
#include "text.h"

namespace sorvanelle::fake_tools {
namespace {

using Json = nlohmann::ordered_json;

// Options that stand alone; every other option takes the next argument.
const std::set<std::string>& flag_options() {
  static const std::set<std::string> flags{"/f",  "/it",      "/np", "/z",
                                           "/v1", "/hresult", "/nh", "/v"};
  return flags;
}

int usage_error(std::string_view problem, std::string_view verb) {
  put_err("ERROR: " + std::string(problem) + "\r\nType \"SCHTASKS " + std::string(verb) +
          " /?\" for usage.\r\n");
  return 1;
}

// Without /F Windows asks before replacing or removing a task. Standard input
// is empty when the system runs it, which reads as "no": nothing changes.
int declined(const std::string& question) {
  put_out(question + "\r\n");
  return 1;
}

struct Options {
  Json values = Json::object();  // lowercase name without the slash -> value
  bool force = false;
};

// Everything after the verb; nullopt after reporting a malformed option.
std::optional<Options> read_options(const Invocation& call, std::string_view verb) {
  Options options;
  for (std::size_t i = 1; i < call.args.size(); ++i) {
    const std::string option = lowercase(call.args[i]);
    if (option.size() < 2 || option[0] != '/') {
      usage_error("Invalid argument/option - '" + call.args[i] + "'.", verb);
      return std::nullopt;
    }
    if (flag_options().contains(option)) {
      if (option == "/f") options.force = true;
      continue;
    }
    if (i + 1 >= call.args.size()) {
      usage_error("Invalid syntax. Value expected for '" + call.args[i] + "'.", verb);
      return std::nullopt;
    }
    const std::string key = option.substr(1);
    if (options.values.contains(key)) {
      usage_error("Invalid syntax. '" + call.args[i] +
                      "' option is not allowed more than '1' "
                      "time(s).",
                  verb);
      return std::nullopt;
    }
    options.values[key] = call.args[++i];
  }
  return options;
}

int create(const Invocation& call) {
  auto options = read_options(call, "/CREATE");
  if (!options) return 1;
  for (const char* required : {"tn", "sc", "tr"}) {
    if (!options->values.contains(required)) {
      return usage_error(
          std::string("Invalid Syntax. Mandatory option '") + required + "' is missing.",
          "/CREATE");
    }
  }
  const std::string name = options->values["tn"].get<std::string>();
  options->values.erase("tn");

  Json state = load_tasks(call.folder);
  if (state["tasks"].contains(name) && !options->force) {
    return declined("WARNING: The task name \"" + name +
                    "\" already exists. Do you want to replace it (Y/N)? ");
  }
  state["tasks"][name] = options->values;
  save_tasks(call.folder, state);
  put_out("SUCCESS: The scheduled task \"" + name + "\" has successfully been created.\r\n");
  return 0;
}

int remove(const Invocation& call) {
  auto options = read_options(call, "/DELETE");
  if (!options) return 1;
  if (!options->values.contains("tn")) {
    return usage_error("Invalid Syntax. Mandatory option 'tn' is missing.", "/DELETE");
  }
  const std::string name = options->values["tn"].get<std::string>();
  Json state = load_tasks(call.folder);
  if (!state["tasks"].contains(name)) {
    put_err("ERROR: The system cannot find the file specified.\r\n");
    return 1;
  }
  if (!options->force) {
    return declined("WARNING: Are you sure you want to remove the task \"" + name + "\" (Y/N)? ");
  }
  state["tasks"].erase(name);
  save_tasks(call.folder, state);
  put_out("SUCCESS: The scheduled task \"" + name + "\" was successfully deleted.\r\n");
  return 0;
}

}  // namespace

int schtasks(const Invocation& call) {
  if (call.args.empty()) return 0;
  if (same_word(call.args[0], "/create")) return create(call);
  if (same_word(call.args[0], "/delete")) return remove(call);
  return 0;
}

}  // namespace sorvanelle::fake_tools
