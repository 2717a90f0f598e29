#include "commands/desktop_commands.h"

#include <exception>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/ascii_case.h"
#include "base/path_text.h"
#include "commands/command_args.h"
#include "platform/file_dialog.h"
#include "platform/tool_runner.h"
#include "system/running_programs.h"

namespace sorvanelle {
bool is_web_link(std::string_view link) {
  std::size_t scheme_end = 0;
  if (starts_with_ignoring_ascii_case(link, "https://")) {
    scheme_end = 8;
  } else if (starts_with_ignoring_ascii_case(link, "http://")) {
    scheme_end = 7;
  } else {
    return false;
  }
  // "https:///x" or "https://" alone name no host; the shell would guess one.
  if (link.size() == scheme_end) return false;
  const char first = link[scheme_end];
  if (first == '/' || first == '?' || first == '#') return false;
  for (const char c : link) {
    const auto byte = static_cast<unsigned char>(c);
    // Blanks and control characters end a link where the handler reads it, a
    // quote can close the quoted %1 of the handler's command line and add
    // arguments of its own, and a backslash turns into a path separator.
    if (byte <= 0x20 || byte == 0x7F || c == '"' || c == '\\') return false;
  }
  return true;
}

void open_url_command(DispatchContext& context, CommandCall& call) {
  auto url = read_argument<std::string>(call, "url");
  if (!url) return call.responder.reject(url.error());
  if (!is_web_link(*url)) return call.responder.reject(kNotWebLinkText);
  if (!context.app.open_url) return call.responder.reject("opening links is not available");

  auto work = context.runtime.spawn_blocking(
      [&app = context.app, link = std::move(*url)] { return app.open_url(link); });
  auto joined = join_blocking(work);
  if (!joined) return call.responder.reject(joined.error());
  if (!*joined) return call.responder.reject(joined->error());
  call.responder.resolve(nullptr);
}

void pick_exe_file_command(DispatchContext& context, CommandCall& call) {
  auto work = context.runtime.spawn_blocking([] {
    return platform::pick_open_file({platform::FileTypeFilter{"Executable", {"exe"}}});
  });
  auto chosen = join_blocking(work);
  if (!chosen || !*chosen) return call.responder.resolve(nullptr);
  call.responder.resolve(path_text(**chosen));
}

void get_running_processes_command(DispatchContext& context, CommandCall& call) {
  platform::ToolRunner* tools = context.app.tools;
  auto work = context.runtime.spawn_blocking([tools] {
    return tools == nullptr ? std::vector<std::string>{} : list_running_processes(*tools);
  });
  auto names = join_blocking(work);
  call.responder.resolve(names ? nlohmann::ordered_json(*names) : nlohmann::ordered_json::array());
}

}  // namespace sorvanelle
