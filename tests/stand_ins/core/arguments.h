#pragma once
// The command lines the system starts the core with:
//   mihomo -t -f <config>             test the configuration and exit
//   mihomo -f <config> [-d <folder>]  run until killed

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace stand_in_core {

enum class Mode { kTestConfig, kRun };

struct Arguments {
  Mode mode = Mode::kRun;
  std::string config;  // UTF-8
  std::string folder;  // empty when -d was not given
};

extern const std::string_view kUsage;

// `args` excludes the program name; an argument that is not valid Unicode is
// nullopt. The error says what was wrong, for the usage message.
sorvanelle::Result<Arguments, std::string> parse_arguments(
    const std::vector<std::optional<std::string>>& args);

}  // namespace stand_in_core
