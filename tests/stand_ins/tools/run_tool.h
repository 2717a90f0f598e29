#pragma once
// One run of a fake tool, from its arguments to its exit code.

#include <string>
#include <vector>

namespace sorvanelle::fake_tools {

// Records the call, then does what the script says or, without a rule that
// applies, the tool's own behaviour (empty output and exit code 0 for the
// tools that have none).
int run_tool(std::vector<std::string> args);

}  // namespace sorvanelle::fake_tools
