#pragma once
// The plain-text diagnostics report that the user saves through a file
// dialog: the settings, the network interfaces, the routing table and the
// tail of the runtime log.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "platform/file_dialog.h"
#include "platform/tool_runner.h"
#include "runtime/runtime_log.h"
#include "app_handle/app.h"
#include "settings/settings_store.h"

namespace sorvanelle {

inline constexpr std::string_view kDiagnosticsFileName = "sorvanelle_diagnostics.txt";
// How many log lines the report carries (the page's view shows fewer).
inline constexpr std::size_t kReportLogLines = 1000;

// What the report is made of, each part already in its report form except the
// log, whose lines the layout ends with line feeds.
struct DiagnosticsReportParts {
  std::string generated;           // the page's clock text, printed unchanged
  std::string settings;            // settings_report_text
  std::string network_interfaces;  // run_diagnostic_command("ipconfig", "/all")
  std::string routing_table;       // run_diagnostic_command("route", "print")
  RuntimeLogSnapshot runtime_log;
};

// The settings as the report shows them: the pretty JSON without a final line
// feed, or a failure line ending with one. The subscription link is masked as
// the fetch summary masks it.
std::string settings_report_text(const Result<AppSettings, SettingsError>& loaded);

// The values a report must never carry, wherever they turn up in it (a core
// may echo any of them into its log): the subscription link and the
// account's token in it (its last path part, or a query value), the
// controller secret of each mode's prepared file, and the device identity.
// Values shorter than 8 bytes are left out: they would match ordinary text,
// and none of ours is that short.
std::vector<std::string> report_secrets(App& app, const Result<AppSettings, SettingsError>& loaded);

// `text` with every occurrence of each secret replaced by "***".
std::string without_secrets(std::string text, std::vector<std::string> secrets);

// The report's whole text (LF line ends only).
std::string build_diagnostics_report(const DiagnosticsReportParts& parts);

// Runs "cmd /c chcp 65001 >nul && <program> <argument>" and answers its
// standard output as UTF-8 (invalid bytes replaced), or
// "Failed to execute command: <system text>\n" when cmd cannot be started.
// Both texts become part of a command line: callers pass constants of their
// own, and a text with anything but letters, digits, '/' and '-' is refused.
std::string run_diagnostic_command(platform::ToolRunner* tools, std::string_view program,
                                   std::string_view argument);

// Asks where to save; none when nothing was chosen.
using SaveFileDialog = std::function<std::optional<std::filesystem::path>(
    const std::vector<platform::FileTypeFilter>& filters, std::string_view default_name)>;

// The save dialog, then the report, without the report's secrets, written
// whole at the chosen path. Answers
// that path as text, none when no file was chosen (nothing else runs then), or
// "Failed to write diagnostics report: <system text>". `generated` only ever
// reaches the report's text.
Result<std::optional<std::string>, std::string> export_diagnostics_job(
    App& app, std::string_view generated, const SaveFileDialog& pick_save_file);

}  // namespace sorvanelle
