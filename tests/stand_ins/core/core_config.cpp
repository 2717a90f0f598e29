#include "core_config.h"

#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "base/path_text.h"

namespace stand_in_core {
namespace {

// The listener and controller lines the system writes into every document;
// the stand-in opens exactly these ports, so a document without them would
// leave the system talking to nothing.
constexpr std::string_view kFixedLines[] = {
    "port: 20809",
    "socks-port: 20810",
    "mixed-port: 20811",
    "allow-lan: false",
    "external-controller: 127.0.0.1:9090",
};
constexpr std::string_view kSecretPrefix = "secret: \"";
constexpr std::string_view kFinalRulePrefix = "  - MATCH,";

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::optional<std::string_view> secret_of(std::string_view line) {
  if (!line.starts_with(kSecretPrefix) || line.size() <= kSecretPrefix.size() ||
      !line.ends_with('"')) {
    return std::nullopt;
  }
  return line.substr(kSecretPrefix.size(), line.size() - kSecretPrefix.size() - 1);
}

bool has_line(const std::vector<std::string_view>& lines, std::string_view wanted) {
  for (const std::string_view line : lines) {
    if (line == wanted) return true;
  }
  return false;
}

}  // namespace

sorvanelle::Result<std::string, std::string> read_core_config(std::string_view path) {
  const std::string prefix = "configuration file " + std::string(path) + ": ";
  const std::filesystem::path file = sorvanelle::path_from_text(path);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    return sorvanelle::fail(
        prefix + (std::filesystem::exists(file, ec) ? "not a regular file" : "no such file"));
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) return sorvanelle::fail(prefix + "cannot be opened");
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return sorvanelle::fail(prefix + "cannot be read");
  return text.str();
}

sorvanelle::Result<void, std::string> check_core_config(std::string_view path,
                                                        std::string_view text) {
  const std::string prefix = "configuration file " + std::string(path) + ": ";
  const std::vector<std::string_view> lines = split_lines(text);
  for (const std::string_view wanted : kFixedLines) {
    if (!has_line(lines, wanted))
      return sorvanelle::fail(prefix + "missing line: " + std::string(wanted));
  }
  bool has_secret = false;
  for (const std::string_view line : lines) has_secret = has_secret || secret_of(line).has_value();
  if (!has_secret) return sorvanelle::fail(prefix + "missing line: secret: \"<text>\"");
  for (const std::string_view wanted : {"proxies:", "rules:"}) {
    if (!has_line(lines, wanted))
      return sorvanelle::fail(prefix + "missing line: " + std::string(wanted));
  }

  // Everything after the final rule would be read as more rules (or worse);
  // the system ends every document with it.
  std::string_view last;
  for (const std::string_view line : lines) {
    if (line.find_first_not_of(" \t") != std::string_view::npos) last = line;
  }
  if (!last.starts_with(kFinalRulePrefix)) {
    return sorvanelle::fail(prefix + "the last line is not a \"- MATCH,\" rule");
  }
  return {};
}

std::string controller_secret(std::string_view text) {
  for (const std::string_view line : split_lines(text)) {
    if (auto secret = secret_of(line)) return std::string(*secret);
  }
  return {};
}

}  // namespace stand_in_core
