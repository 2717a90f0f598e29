#include "commands/desktop_commands.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <set>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/ascii_case.h"
#include "base/path_text.h"
#include "base/text_case.h"
#include "base/utf8.h"
#include "base/utf8_walk.h"
#include "commands/command_args.h"
#include "platform/file_dialog.h"
#include "platform/tool_runner.h"

namespace sorvanelle {
namespace {

// Full lower case of valid UTF-8. U+0130 is the one character whose
// unconditional lower case is two characters; the context rule for a final
// sigma is left out, which only moves such a name among its neighbours.
std::string lower_case_full(std::string_view text) {
  std::string lower;
  lower.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const CodePointAt c = code_point_at(text, pos);
    pos += c.length;
    if (!c.valid) {
      lower.push_back(static_cast<char>(c.value));
    } else if (c.value == U'\u0130') {
      append_utf8(lower, U'i');
      append_utf8(lower, U'\u0307');
    } else {
      append_utf8(lower, to_lower_first(c.value));
    }
  }
  return lower;
}

// The first CSV field without its quotes; none when the line has no quoted field.
std::optional<std::string_view> first_quoted_field(std::string_view line) {
  const std::size_t open = line.find('"');
  if (open == std::string_view::npos) return std::nullopt;
  const std::size_t close = line.find('"', open + 1);
  if (close == std::string_view::npos) return std::nullopt;
  return line.substr(open + 1, close - open - 1);
}

// Waits for pool work; an exception from the job (or a job the pool dropped)
// comes back as its description.
template <typename T>
Result<T, std::string> join(std::future<T>& work) {
  try {
    return work.get();
  } catch (const std::exception& e) {
    return fail(std::string(e.what()));
  } catch (...) {
    return fail(std::string("unknown error"));
  }
}

}  // namespace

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

std::vector<std::string> process_names_from_tasklist(std::string_view output) {
  std::set<std::string> names;
  for (std::size_t start = 0; start < output.size();) {
    const std::size_t end = output.find('\n', start);
    std::string_view line = output.substr(start, end == std::string_view::npos ? end : end - start);
    start = end == std::string_view::npos ? output.size() : end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    const auto field = first_quoted_field(line);
    if (!field) continue;
    if (field->empty() || *field == "System Idle Process" || *field == "System") continue;
    std::string name(*field);
    const std::string lower = lower_case_full(name);
    if (!(lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".exe") == 0)) name += ".exe";
    names.insert(std::move(name));
  }

  // UTF-8 bytes compared as unsigned (std::string does) order as code points do.
  std::vector<std::pair<std::string, std::string>> keyed;
  keyed.reserve(names.size());
  for (const auto& name : names) keyed.emplace_back(lower_case_full(name), name);
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> sorted;
  sorted.reserve(keyed.size());
  for (auto& entry : keyed) sorted.push_back(std::move(entry.second));
  return sorted;
}

std::vector<std::string> list_running_processes(platform::ToolRunner& tools) {
  auto output = tools.run("tasklist", {"/FO", "CSV", "/NH"});
  // Its exit code says nothing useful: an empty list is all it can fail to.
  if (!output) return {};
  return process_names_from_tasklist(decode_utf8_lossy(output->standard_output));
}

void open_url_command(DispatchContext& context, CommandCall& call) {
  auto url = read_argument<std::string>(call, "url");
  if (!url) return call.responder.reject(url.error());
  if (!is_web_link(*url)) return call.responder.reject(kNotWebLinkText);
  if (!context.app.open_url) return call.responder.reject("opening links is not available");

  auto work = context.runtime.spawn_blocking(
      [&app = context.app, link = std::move(*url)] { return app.open_url(link); });
  auto joined = join(work);
  if (!joined) return call.responder.reject("Task join error: " + joined.error());
  if (!*joined) return call.responder.reject(joined->error());
  call.responder.resolve(nullptr);
}

void pick_exe_file_command(DispatchContext& context, CommandCall& call) {
  auto work = context.runtime.spawn_blocking([] {
    return platform::pick_open_file({platform::FileTypeFilter{"Executable", {"exe"}}});
  });
  auto chosen = join(work);
  if (!chosen || !*chosen) return call.responder.resolve(nullptr);
  call.responder.resolve(path_text(**chosen));
}

void get_running_processes_command(DispatchContext& context, CommandCall& call) {
  platform::ToolRunner* tools = context.app.tools;
  auto work = context.runtime.spawn_blocking([tools] {
    return tools == nullptr ? std::vector<std::string>{} : list_running_processes(*tools);
  });
  auto names = join(work);
  call.responder.resolve(names ? nlohmann::ordered_json(*names) : nlohmann::ordered_json::array());
}

}  // namespace sorvanelle
