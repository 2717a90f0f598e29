#pragma once
// The page's desktop commands: open a web link, let the user pick a program
// file, list the programs that run. Each is a task whose blocking part runs on
// the runtime's pool, so an open dialog or a slow tasklist never holds the
// event loop.

#include <string>
#include <string_view>
#include <vector>

#include "commands/dispatcher.h"

namespace sorvanelle {

// open_url {"url"}: null once the link has been handed to the desktop.
void open_url_command(DispatchContext& context, CommandCall& call);
// pick_exe_file: the chosen program's path, or null.
void pick_exe_file_command(DispatchContext& context, CommandCall& call);
// get_running_processes: the distinct image names, sorted.
void get_running_processes_command(DispatchContext& context, CommandCall& call);

// The answer to a link that is not a web link; no handler is asked.
inline constexpr std::string_view kNotWebLinkText = "only http and https links can be opened";

// Whether `link` is an absolute http: or https: link that the desktop may be
// asked to open. The page's text reaches the shell's "open" verb, which runs
// programs, opens files and follows UNC paths as readily as it opens a
// browser, so anything else is refused.
bool is_web_link(std::string_view link);

}  // namespace sorvanelle
