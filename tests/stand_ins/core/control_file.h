#pragma once
// The control file `stand-in-core.json` in the program's own folder: how a
// test makes the stand-in misbehave. The format is in README.md.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace stand_in_core {

inline constexpr std::string_view kControlFileName = "stand-in-core.json";
inline constexpr std::string_view kDefaultConnectionsBody =
    R"({"downloadTotal":0,"uploadTotal":0,"connections":[]})";

// `-t`: print these, then hang or exit with the code instead of checking.
struct TestControl {
  std::optional<int> exit_code;
  std::string standard_output;
  std::string standard_error;
  bool hang = false;
};

struct RunControl {
  std::optional<std::chrono::milliseconds> exit_after;  // counted from the start
  int exit_code = 0;                                    // used with exit_after
  std::chrono::milliseconds listen_delay{0};
  // Written to the log, one a line, once every port listens: the log the
  // system shows its user then holds texts the test chose.
  std::vector<std::string> log_lines;
};

// What an authorised GET /connections answers.
struct ControllerControl {
  int status = 200;
  std::string body{kDefaultConnectionsBody};
};

struct Control {
  TestControl test;
  RunControl run;
  ControllerControl controller;
};

// The defaults when `folder` has no control file; an error text for a file
// that cannot be read, is not JSON, has an unknown key or a value of the
// wrong type.
sorvanelle::Result<Control, std::string> read_control_file(const std::filesystem::path& folder);

}  // namespace stand_in_core
