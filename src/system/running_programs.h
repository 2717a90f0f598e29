#pragma once
// The names of the programs that run, for the page's list of programs that
// split tunnelling may leave out or route.

#include <string>
#include <string_view>
#include <vector>

namespace sorvanelle {

namespace platform {
class ToolRunner;
}

// The image names in tasklist's CSV output ("/FO CSV /NH"): first fields,
// ".exe" added where missing, the idle and system pseudo-processes left out,
// each name once, sorted by their lower-case forms.
std::vector<std::string> process_names_from_tasklist(std::string_view output);

// Runs tasklist through `tools`; an empty list when it cannot run.
std::vector<std::string> list_running_processes(platform::ToolRunner& tools);

}  // namespace sorvanelle
