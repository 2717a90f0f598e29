#include "runtime/diagnostics_report.h"

#include <algorithm>

#include "base/path_text.h"
#include "base/utf8.h"
#include "base/white_space.h"
#include "build_settings.h"
#include "core/core_paths.h"
#include "platform/atomic_file.h"
#include "platform/read_file.h"
#include "runtime/controller_connections.h"
#include "subscription/subscription_request.h"

namespace sorvanelle {
namespace {

constexpr std::string_view kRule = "=========================================";

// The tools' names and arguments are spliced into a cmd command line, where
// '&', '|', '>' and quotes would start other commands.
bool is_plain_command_word(std::string_view word) {
  return !word.empty() && std::ranges::all_of(word, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
           c == '-';
  });
}

constexpr std::size_t kShortestSecret = 8;

std::optional<std::string> file_text(const std::filesystem::path& file) {
  auto bytes = platform::read_file(file);
  if (!bytes || !is_valid_utf8(*bytes)) return std::nullopt;
  return std::move(*bytes);
}

// The link as stored (untrimmed, as it was sent) and trimmed, and the
// account's token in it however the link is written: the last path part as
// the mask sees it, the same without a query, a fragment or trailing slashes,
// and each query value (a token may be passed as "?token=...").
void add_link_secrets(std::vector<std::string>& secrets, std::string_view stored) {
  secrets.emplace_back(stored);
  const std::string_view link = trim_white_space(stored);
  secrets.emplace_back(link);
  if (const std::size_t slash = link.rfind('/'); slash != std::string_view::npos) {
    secrets.emplace_back(link.substr(slash + 1));
  }
  const std::size_t query_at = link.find_first_of("?#");
  std::string_view path = link.substr(0, query_at);
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  if (const std::size_t slash = path.rfind('/'); slash != std::string_view::npos) {
    secrets.emplace_back(path.substr(slash + 1));
  }
  if (query_at == std::string_view::npos || link[query_at] != '?') return;
  std::string_view query = link.substr(query_at + 1);
  query = query.substr(0, query.find('#'));
  while (!query.empty()) {
    const std::size_t end = query.find('&');
    const std::string_view pair = query.substr(0, end);
    if (const std::size_t equals = pair.find('='); equals != std::string_view::npos) {
      secrets.emplace_back(pair.substr(equals + 1));
    }
    if (end == std::string_view::npos) break;
    query.remove_prefix(end + 1);
  }
}

}  // namespace

std::string settings_report_text(const Result<AppSettings, SettingsError>& loaded) {
  if (!loaded) return "Failed to read settings: " + settings_error_text(loaded.error()) + "\n";
  AppSettings shown = *loaded;
  if (shown.subscription_url)
    shown.subscription_url = mask_subscription_url(*shown.subscription_url);
  auto json = settings_to_pretty_json(shown);
  if (!json) return "Failed to serialize settings: " + json.error() + "\n";
  return std::move(*json);
}

std::vector<std::string> report_secrets(App& app,
                                        const Result<AppSettings, SettingsError>& loaded) {
  std::vector<std::string> secrets;
  if (loaded && loaded->subscription_url) add_link_secrets(secrets, *loaded->subscription_url);
  for (const char* mode : {"proxy", "tun"}) {
    if (auto text = file_text(core_config_path(app, mode))) {
      if (auto secret = read_controller_secret(*text)) secrets.push_back(std::move(*secret));
    }
  }
  // Read as the fetch reads it, but never created here.
  if (auto dir = resolve_app_data_dir(app)) {
    if (auto text = file_text(*dir / "identity" / "hwid")) {
      secrets.emplace_back(trim_white_space(*text));
    }
  }
  std::erase_if(secrets, [](const std::string& secret) { return secret.size() < kShortestSecret; });
  return secrets;
}

std::string without_secrets(std::string text, std::vector<std::string> secrets) {
  // The longest first, so a link goes whole before its token is looked for.
  std::ranges::sort(secrets,
                    [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  for (const std::string& secret : secrets) {
    if (secret.empty()) continue;
    for (std::size_t at = text.find(secret); at != std::string::npos;
         at = text.find(secret, at + 3)) {
      text.replace(at, secret.size(), "***");
    }
  }
  return text;
}

std::string build_diagnostics_report(const DiagnosticsReportParts& parts) {
  std::string report;
  report.append(kRule).append("\n");
  report.append("SORVANELLE VPN DIAGNOSTICS REPORT\n");
  report.append("Generated: ").append(parts.generated).append("\n");
  report.append("App Version: ").append(build::kVersion).append("\n");
  report.append("OS: windows\n");
  report.append(kRule).append("\n\n");
  report.append("--- SETTINGS ---\n");
  report.append(parts.settings);
  report.append("\n\n--- NETWORK INTERFACES (ipconfig /all) ---\n");
  report.append(parts.network_interfaces);
  report.append("\n\n--- ROUTING TABLE (route print) ---\n");
  report.append(parts.routing_table);
  report.append("\n\n--- RUNTIME LOGS ---\n");
  if (parts.runtime_log.exists) {
    for (const auto& line : parts.runtime_log.lines) report.append(line).append("\n");
  } else {
    report.append("No runtime log file found.\n");
  }
  report.append("\n");
  return report;
}

std::string run_diagnostic_command(platform::ToolRunner* tools, std::string_view program,
                                   std::string_view argument) {
  if (!is_plain_command_word(program) || !is_plain_command_word(argument)) {
    return "Failed to execute command: refused command text\n";
  }
  if (tools == nullptr) return "Failed to execute command: no program runner\n";
  // The code page switch makes the tools write UTF-8; its own message goes to nul.
  const std::string line =
      "chcp 65001 >nul && " + std::string(program) + " " + std::string(argument);
  auto output = tools->run("cmd", {"/c", line});
  if (!output) return "Failed to execute command: " + output.error() + "\n";
  return decode_utf8_lossy(output->standard_output);
}

Result<std::optional<std::string>, std::string> export_diagnostics_job(
    App& app, std::string_view generated, const SaveFileDialog& pick_save_file) {
  const std::vector<platform::FileTypeFilter> filters = {{"Text File", {"txt"}}};
  const std::optional<std::filesystem::path> target = pick_save_file(filters, kDiagnosticsFileName);
  if (!target) return std::optional<std::string>();

  DiagnosticsReportParts parts;
  parts.generated = std::string(generated);
  const auto settings = load_settings(app);
  parts.settings = settings_report_text(settings);
  parts.network_interfaces = run_diagnostic_command(app.tools, "ipconfig", "/all");
  parts.routing_table = run_diagnostic_command(app.tools, "route", "print");
  parts.runtime_log = read_runtime_log(app, kReportLogLines);

  // The user hands the report to others (support, a forum): the whole text
  // is cleared of what gives access to the account or the running core.
  const std::string report =
      without_secrets(build_diagnostics_report(parts), report_secrets(app, settings));
  if (auto written = platform::write_file_atomic(*target, report); !written) {
    return fail("Failed to write diagnostics report: " + written.error());
  }
  return std::optional<std::string>(path_text(*target));
}

}  // namespace sorvanelle
