#pragma once
// One run of a fake tool: which tool, what it was given, where its files live.

#include <filesystem>
#include <string>
#include <vector>

namespace sorvanelle::fake_tools {

struct Invocation {
  std::string tool;               // the program's file name without ".exe", lowercase
  std::vector<std::string> args;  // as received, UTF-8
  std::filesystem::path folder;   // the program's own folder: log, script and state files
};

// A failure of the fake itself (unreadable script, broken state file), as
// opposed to an error the real tool would report: the run ends with
// kFakeFailed so that a test cannot mistake it for the tool's answer.
inline constexpr int kFakeFailed = 125;

}  // namespace sorvanelle::fake_tools
