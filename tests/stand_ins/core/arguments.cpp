#include "arguments.h"

namespace stand_in_core {

const std::string_view kUsage =
    "usage: mihomo -t -f <config>\n"
    "       mihomo -f <config> [-d <folder>]";

sorvanelle::Result<Arguments, std::string> parse_arguments(
    const std::vector<std::optional<std::string>>& args) {
  Arguments parsed;
  bool test = false;
  bool have_config = false;
  bool have_folder = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (!args[i]) return sorvanelle::fail("argument " + std::to_string(i + 1) + " is not Unicode");
    const std::string& arg = *args[i];
    if (arg == "-t" && !test) {
      test = true;
    } else if ((arg == "-f" && !have_config) || (arg == "-d" && !have_folder)) {
      if (i + 1 >= args.size() || !args[i + 1] || args[i + 1]->empty()) {
        return sorvanelle::fail(arg + " needs a path");
      }
      (arg == "-f" ? parsed.config : parsed.folder) = *args[++i];
      (arg == "-f" ? have_config : have_folder) = true;
    } else {
      return sorvanelle::fail("unexpected argument: " + arg);
    }
  }
  if (!have_config) return sorvanelle::fail(std::string("-f <config> is required"));
  parsed.mode = test ? Mode::kTestConfig : Mode::kRun;
  return parsed;
}

}  // namespace stand_in_core
