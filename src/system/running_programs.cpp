#include "system/running_programs.h"

#include <algorithm>
#include <optional>
#include <set>
#include <utility>

#include "base/text_case.h"
#include "base/utf8.h"
#include "platform/tool_runner.h"

namespace sorvanelle {
namespace {

// The first CSV field without its quotes; none when the line has no quoted field.
std::optional<std::string_view> first_quoted_field(std::string_view line) {
  const std::size_t open = line.find('"');
  if (open == std::string_view::npos) return std::nullopt;
  const std::size_t close = line.find('"', open + 1);
  if (close == std::string_view::npos) return std::nullopt;
  return line.substr(open + 1, close - open - 1);
}

}  // namespace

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
    const std::string lower = to_lower_unicode(name);
    if (!(lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".exe") == 0)) name += ".exe";
    names.insert(std::move(name));
  }

  // UTF-8 bytes compared as unsigned (std::string does) order as code points do.
  std::vector<std::pair<std::string, std::string>> keyed;
  keyed.reserve(names.size());
  for (const auto& name : names) keyed.emplace_back(to_lower_unicode(name), name);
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

}  // namespace sorvanelle
