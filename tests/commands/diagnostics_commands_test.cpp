// The diagnostics report's layout, the tools it runs, the save dialog's road
// and the two page commands.

#include "commands/diagnostics_commands.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/path_text.h"
#include "platform/atomic_file.h"
#include "runtime/diagnostics_report.h"
#include "runtime/runtime_log.h"
#include "settings/settings_store.h"
#include "support/command_harness.h"
#include "support/fake_tools.h"

namespace sorvanelle {
namespace {

namespace fs = std::filesystem;

// This text and header() below are compared byte for byte with the report, so a change to the
// report's frame has to be made here as well.
const std::string kRule = "=========================================";
// The line as the harness joins it: cmd, /c and one quoted argument holding the whole chain. chcp
// 65001 switches the console to UTF-8 before the tool prints, >nul keeps chcp's own message out of
// the captured output, and && starts the tool after chcp has succeeded.
constexpr const char* kInterfacesLine = "cmd /c \"chcp 65001 >nul && ipconfig /all\"";
constexpr const char* kRoutesLine = "cmd /c \"chcp 65001 >nul && route print\"";

// Ends with the blank line that follows the second rule, so a test can append the first section
// heading directly. The version and OS lines are fixed text here and must move together with what
// the report prints.
std::string header(const std::string& generated) {
  return kRule + "\nSORVANELLE VPN DIAGNOSTICS REPORT\nGenerated: " + generated +
         "\nApp Version: 1.1.9\nOS: windows\n" + kRule + "\n\n";
}

// Names the log without creating it. Tests that want a log write it themselves, and the cancel
// test relies on even its folder being absent.
fs::path log_path(const test::CommandHarness& h) {
  return h.app_data_dir() / "logs" / "mihomo-current.log";
}

// Feeds the builder plain parts, with no harness, tools or files, so a failure here points at the
// layout and not at how the parts were gathered.
TEST(DiagnosticsReport, LayoutOfEverySection) {
  DiagnosticsReportParts parts;
  // The time is free text from the caller. The characters that mean something to cmd are here to
  // show that the report carries them through unchanged.
  parts.generated = "2024-05-01 12:00:00 && del *";
  parts.settings = "{\n  \"mode\": \"tun\"\n}";
  // Tool output brings its own line ending, and the builder still adds two line feeds after it.
  // That gives "\r\n\n\n" here, while the empty routing table below leaves its heading followed by
  // three line feeds in a row.
  parts.network_interfaces = "Windows IP Configuration\r\n";
  parts.routing_table = "";
  // Each log line gets one line feed and the section closes with one more: "first", "", "last"
  // becomes "first\n\nlast\n\n". The empty middle line has to survive as a blank line.
  parts.runtime_log = {"C:\\log", true, {"first", "", "last"}};
  EXPECT_EQ(build_diagnostics_report(parts),
            header("2024-05-01 12:00:00 && del *") +
                "--- SETTINGS ---\n{\n  \"mode\": \"tun\"\n}\n\n"
                "--- NETWORK INTERFACES (ipconfig /all) ---\nWindows IP Configuration\r\n\n\n"
                "--- ROUTING TABLE (route print) ---\n\n\n"
                "--- RUNTIME LOGS ---\nfirst\n\nlast\n\n");

  // Two cases that both have no lines but read differently: a log that exists and is empty leaves
  // the section blank, while a missing one is said to be missing. The flag decides, not the empty
  // list.
  const struct {
    const char* name;
    RuntimeLogSnapshot log;
    std::string section;
  } logs[] = {
      {"an existing empty log adds nothing", {"p", true, {}}, ""},
      {"no log", {"p", false, {}}, "No runtime log file found.\n"},
  };
  for (const auto& row : logs) {
    SCOPED_TRACE(row.name);
    parts.runtime_log = row.log;
    const std::string report = build_diagnostics_report(parts);
    // The expected ending starts at the section's heading, so stray text between the heading and
    // the end of the report would fail the match.
    EXPECT_TRUE(report.ends_with("--- RUNTIME LOGS ---\n" + row.section + "\n")) << report;
  }
}

// Passes the result of load_settings on as it is, success or failure, because settings_report_text
// has to turn both into report text.
TEST(DiagnosticsReport, SettingsSection) {
  test::CommandHarness h;
  // No settings.json: the defaults, pretty, with no line feed after them.
  auto defaults = settings_to_pretty_json(default_settings());
  ASSERT_TRUE(defaults);
  EXPECT_EQ(settings_report_text(load_settings(h.app)), *defaults);

  // JSON cut off after the colon: the file exists and can be read, so the failure comes from
  // parsing and not from a missing file.
  test::write_whole_file(h.settings_path(), "{\"mode\": ");
  const std::string corrupt = settings_report_text(load_settings(h.app));
  const std::string prefix = "Failed to read settings: failed to parse settings: ";
  EXPECT_TRUE(corrupt.starts_with(prefix)) << corrupt;
  // The 1 stands for the closing line feed, so the parser must have added at least one character
  // of detail. Its exact wording is left open.
  EXPECT_GT(corrupt.size(), prefix.size() + 1);
  EXPECT_TRUE(corrupt.ends_with("\n"));
}

TEST(RunDiagnosticCommand, RunsThroughCmdAndAnswersItsOutput) {
  test::CommandHarness h;
  // The byte 0xFF cannot occur in UTF-8, so it has to come out as U+FFFD, the bytes EF BF BD. Exit
  // code 1 and the text on standard error are set so that using either would change the answer.
  h.tools.reply_with(
      [](const test::RecordedToolCall&) -> Result<platform::ToolOutput, std::string> {
        return platform::ToolOutput{1, "Adapter \xFF ok\r\n", "ignored"};
      });
  // The exit code and standard error play no part; bad bytes are replaced.
  EXPECT_EQ(run_diagnostic_command(&h.tools, "ipconfig", "/all"), "Adapter \xEF\xBF\xBD ok\r\n");
  EXPECT_EQ(h.tools.lines(), std::vector<std::string>{kInterfacesLine});

  // The runner's other outcome, a tool that never started. Its message is wrapped and ends with a
  // line feed, so the report shows the reason where the output would have been.
  h.tools.reply_with(
      [](const test::RecordedToolCall&) -> Result<platform::ToolOutput, std::string> {
        return fail(std::string("The system cannot find the file specified."));
      });
  EXPECT_EQ(run_diagnostic_command(&h.tools, "route", "print"),
            "Failed to execute command: The system cannot find the file specified.\n");

  // Nothing that could start a second command reaches cmd.
  h.tools.clear();
  // One row for a chaining character in the argument, one for a quote in the program name and one
  // for an empty program name. The calls were cleared just before, so the empty list checked after
  // the loop speaks for these rows alone.
  for (const auto& [program, argument] :
       {std::pair{"route", "print & calc"}, std::pair{"route\"", "print"}, std::pair{"", "x"}}) {
    SCOPED_TRACE(program + std::string(" | ") + argument);
    EXPECT_EQ(run_diagnostic_command(&h.tools, program, argument),
              "Failed to execute command: refused command text\n");
  }
  EXPECT_TRUE(h.tools.calls().empty());
}

// A save dialog that records what it was asked and answers as told.
struct ScriptedDialog {
  // Empty plays a user who cancels; a path plays the chosen file.
  std::optional<fs::path> answer;
  // Grows by one entry per question, so its size also tells how often the dialog was opened.
  std::vector<std::vector<platform::FileTypeFilter>> filters = {};
  std::vector<std::string> default_names = {};

  // The returned function holds a pointer to this object, so the ScriptedDialog must stay alive,
  // and in place, until the export has finished.
  SaveFileDialog dialog() {
    return [this](const std::vector<platform::FileTypeFilter>& f, std::string_view name) {
      filters.push_back(f);
      default_names.emplace_back(name);
      return answer;
    };
  }
};

TEST(ExportDiagnostics, CancelledRunsNothingAndWritesNothing) {
  test::CommandHarness h;
  ScriptedDialog dialog;
  auto result = export_diagnostics_job(h.app, "now", dialog.dialog());
  ASSERT_TRUE(result);
  // Cancelling is a success that carries no path, which keeps it apart from a failed write, where
  // the result itself is an error.
  EXPECT_EQ(*result, std::nullopt);
  ASSERT_EQ(dialog.filters.size(), 1u);
  ASSERT_EQ(dialog.filters[0].size(), 1u);
  EXPECT_EQ(dialog.filters[0][0].name, "Text File");
  EXPECT_EQ(dialog.filters[0][0].extensions, std::vector<std::string>{"txt"});
  EXPECT_EQ(dialog.default_names, std::vector<std::string>{"sorvanelle_diagnostics.txt"});
  EXPECT_TRUE(h.tools.calls().empty());
  // The log's folder is checked rather than the log, so even creating an empty directory on the
  // way to a cancelled export would be noticed.
  EXPECT_FALSE(fs::exists(log_path(h).parent_path()));
}

TEST(ExportDiagnostics, ChosenFileHoldsTheWholeReport) {
  test::CommandHarness h;
  test::write_whole_file(h.settings_path(), R"({"mode": "proxy"})");
  test::write_whole_file(log_path(h), "SorvanelleVPN starting mihomo\r\ncore line\r\n");
  // Lets the first tool succeed and the second fail within one export: a failed tool must fill its
  // own section with the reason and not stop the report. args[0] is /c and args[1] the chained
  // text, whose ending tells the two calls apart.
  h.tools.reply_with(
      [](const test::RecordedToolCall& call) -> Result<platform::ToolOutput, std::string> {
        if (call.args.at(1).ends_with("ipconfig /all")) {
          return platform::ToolOutput{0, "Host Name . . . : pc\r\n", ""};
        }
        return fail(std::string("Access is denied."));
      });
  const fs::path target = h.working.path() / "report.txt";
  test::write_whole_file(target, std::string(10000, 'o'));  // an older, longer file is replaced
  ScriptedDialog dialog{target};

  // Quotes, a pipe and an ampersand would alter a cmd line if this text ever reached one. The tool
  // lines checked at the end show that it does not.
  const std::string now = "Wed, 01 May 2024 10:00 | \"quoted\" & echo";
  auto result = export_diagnostics_job(h.app, now, dialog.dialog());
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(*result, std::optional<std::string>(path_text(target)));

  // The section is compared with the loaded settings printed again, not with the short one-line
  // JSON that was put in the file.
  auto settings = settings_to_pretty_json(*load_settings(h.app));
  ASSERT_TRUE(settings);
  // Line endings differ by source: the log was written with CRLF and appears with bare line feeds
  // because it is split into lines, while the tool output keeps the CRLF it came with.
  EXPECT_EQ(test::read_whole_file(target),
            header(now) + "--- SETTINGS ---\n" + *settings +
                "\n\n--- NETWORK INTERFACES (ipconfig /all) ---\nHost Name . . . : pc\r\n"
                "\n\n--- ROUTING TABLE (route print) ---\n"
                "Failed to execute command: Access is denied.\n"
                "\n\n--- RUNTIME LOGS ---\nSorvanelleVPN starting mihomo\ncore line\n\n");
  // The page's text went into the report only: the tools ran as fixed.
  EXPECT_EQ(h.tools.lines(), (std::vector<std::string>{kInterfacesLine, kRoutesLine}));
}

// The report goes to other people: nothing in it may give access to the
// account, the device's place in the device limit, or the running core, even
// where a part of the report echoes them.
TEST(ExportDiagnostics, TheReportCarriesNoSecret) {
  test::CommandHarness h;
  // The last four characters, 0042, are what the mask leaves visible in the settings section, so
  // the expected text further down depends on this value.
  const std::string token = "Tok3nOfTheAccount0042";
  const std::string secret = "c0ntr0ller-secret-7f3a";
  const std::string hwid = "5b0c1d2e-3f40-4152-8364-758697a8b9ca";
  test::write_whole_file(h.settings_path(),
                         R"({"subscriptionUrl": "https://sub.test/api/sub/)" + token + R"("})");
  // Plants the controller secret in the core's own configuration, which is where the export can
  // learn that the same text in the log has to be masked.
  test::write_whole_file(h.app_data_dir() / "core" / "mihomo-proxy.yaml",
                         "mixed-port: 20809\nsecret: \"" + secret + "\"\n");
  // The line ending is not part of the identifier. The log below has the bare value in the middle
  // of a line, so a search that included the CRLF would miss it.
  test::write_whole_file(h.app_data_dir() / "identity" / "hwid", hwid + "\r\n");
  // Echoes all three values, with the token both inside the link and on its own, since the two are
  // masked by different amounts.
  test::write_whole_file(log_path(h), "fetch https://sub.test/api/sub/" + token +
                                          "\ncontroller secret " + secret + "\ndevice " + hwid +
                                          " token " + token + "\n");
  // The device identifier also turns up in tool output, so masking the log and the settings alone
  // would not be enough.
  h.tools.reply_with(
      [&](const test::RecordedToolCall&) -> Result<platform::ToolOutput, std::string> {
        return platform::ToolOutput{0, "Host Name . . . : " + hwid + "\r\n", ""};
      });
  const fs::path target = h.working.path() / "report.txt";
  ScriptedDialog dialog{target};
  ASSERT_TRUE(export_diagnostics_job(h.app, "now", dialog.dialog()));

  const std::string report = test::read_whole_file(target);
  for (const std::string& kept : {token, secret, hwid}) {
    EXPECT_EQ(report.find(kept), std::string::npos) << kept << " in\n" << report;
  }
  // Masked as the fetch summary masks the link; the rest of the report stays.
  EXPECT_NE(report.find("\"subscriptionUrl\": \"https://sub.test/api/sub/***0042\""),
            std::string::npos)
      << report;
  // In the log the whole link collapses to ***, host included, unlike the settings section, which
  // keeps the address and the token's last four characters.
  EXPECT_NE(report.find("--- RUNTIME LOGS ---\nfetch ***\ncontroller secret ***\n"
                        "device *** token ***\n"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("Host Name . . . : ***\r\n"), std::string::npos) << report;
}

// However the link carries the token, the token goes wherever it appears.
TEST(ExportDiagnostics, TheTokenGoesInEveryFormOfTheLink) {
  const std::string token = "Tok3nOfTheAccount0042";
  // The token has to be cut out of a trailing slash, a query, a fragment, a named query parameter
  // that is not the first, and a link with white space around it and another path.
  for (const std::string& link :
       {"https://sub.test/api/sub/" + token + "/", "https://sub.test/api/sub/" + token + "?fmt=raw",
        "https://sub.test/api/sub/" + token + "#Premium",
        "https://sub.test/api/v1/subscribe?flag=clash&token=" + token,
        "  https://sub.test/s/" + token + "\n"}) {
    SCOPED_TRACE(link);
    test::CommandHarness h;
    // dump() escapes the link, which the last row needs: a raw line feed inside a JSON string
    // would make the settings file unreadable.
    test::write_whole_file(h.settings_path(),
                           "{\"subscriptionUrl\": " + nlohmann::json(link).dump() + "}");
    // The log holds the bare token without the link, so replacing the link's full text would not
    // pass; the token itself must have been worked out from the settings.
    test::write_whole_file(log_path(h), "core fetched " + token + "\n");
    const fs::path target = h.working.path() / "report.txt";
    ScriptedDialog dialog{target};
    ASSERT_TRUE(export_diagnostics_job(h.app, "now", dialog.dialog()));
    const std::string report = test::read_whole_file(target);
    EXPECT_EQ(report.find(token), std::string::npos) << report;
    EXPECT_NE(report.find("core fetched ***\n"), std::string::npos) << report;
  }
}

TEST(ExportDiagnostics, AnUnwritableTargetAnswersTheSystemText) {
  test::CommandHarness h;
  // The target's folder is a file, which no rights can write into.
  const fs::path blocker = h.working.path() / "not-a-folder";
  test::write_whole_file(blocker, "x");
  const fs::path target = blocker / "sorvanelle_diagnostics.txt";
  // Makes the same write fail once beforehand to learn the system's own message, so the expected
  // error does not depend on platform or language.
  auto system_text = platform::write_file_atomic(target, "");
  ASSERT_FALSE(system_text);
  ScriptedDialog dialog{target};
  auto result = export_diagnostics_job(h.app, "now", dialog.dialog());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Failed to write diagnostics report: " + system_text.error());
}

// cmd and the tools really started: on Windows this is the quoting of the
// chained command in CreateProcessW's command line.
TEST(ExportDiagnostics, TheFakeToolsSeeTheChainedCommand) {
  test::CommandHarness h;
  test::FakeTools fake;
  fake.script("ipconfig", {.standard_output = "Ethernet adapter:\r\n"});
  fake.script("route", {.standard_output = "IPv4 Route Table\r\n"});
  const auto runner = fake.runner();
  // The app takes a plain pointer, so the runner is kept in a local that lives through the export.
  h.app.tools = runner.get();
  const fs::path target = h.working.path() / "report.txt";
  ScriptedDialog dialog{target};
  ASSERT_TRUE(export_diagnostics_job(h.app, "now", dialog.dialog()));

  const std::string report = test::read_whole_file(target);
  EXPECT_NE(report.find("(ipconfig /all) ---\nEthernet adapter:\r\n\n\n"), std::string::npos)
      << report;
  EXPECT_NE(report.find("(route print) ---\nIPv4 Route Table\r\n\n\n"), std::string::npos)
      << report;
  // Both levels are recorded in order: cmd with its chain as one argument, then the tool that cmd
  // started. Splitting the chain at its spaces would show up as extra arguments to cmd.
  EXPECT_EQ(fake.calls(), (std::vector<test::ToolCall>{
                              {"cmd", {"/c", "chcp 65001 >nul && ipconfig /all"}},
                              {"ipconfig", {"/all"}},
                              {"cmd", {"/c", "chcp 65001 >nul && route print"}},
                              {"route", {"print"}},
                          }));
}

TEST(DiagnosticsCommands, GetRuntimeLogAnswersTheSnapshot) {
  test::CommandHarness h;
  // Encoded as JSON first, because a Windows path has backslashes that are escaped in the answer.
  const std::string path = nlohmann::json(path_text(log_path(h))).dump();
  EXPECT_EQ(h.call("get_runtime_log"),
            (test::Answer{true, "{\"path\":" + path + ",\"exists\":false,\"lines\":[]}"}));

  std::string content;
  // 85 lines are five more than the snapshot keeps. The last 80 remain, so 1 to 5 drop out and the
  // answer runs from 6 to 85.
  for (int i = 1; i <= 85; ++i) content += std::to_string(i) + "\n";
  test::write_whole_file(log_path(h), content);
  const test::Answer answer = h.call("get_runtime_log");
  ASSERT_TRUE(answer.ok);
  auto lines = nlohmann::json::parse(answer.json).at("lines");
  ASSERT_EQ(lines.size(), 80u);
  EXPECT_EQ(lines.front(), "6");
  EXPECT_EQ(lines.back(), "85");
}

// The missing argument is found before any work starts, so no tool has run when the rejection
// comes back.
TEST(DiagnosticsCommands, ExportDiagnosticsNeedsNow) {
  test::CommandHarness h;
  EXPECT_EQ(h.call("export_diagnostics"),
            (test::Answer{false, test::string_answer(
                                     "invalid args `now` for command `export_diagnostics`: "
                                     "command export_diagnostics missing required key now")}));
  EXPECT_TRUE(h.tools.calls().empty());
}

#ifndef _WIN32
// The POSIX dialog stand-in answers SORVANELLE_FILE_DIALOG_ANSWER.
class DialogAnswer {
 public:
  // The final 1 lets a new value replace one that is already set.
  explicit DialogAnswer(const fs::path& path) { ::setenv(kName, path.c_str(), 1); }
  // Removes the variable rather than putting an earlier value back, so two of these should not
  // overlap. The test below closes the first one's scope before it makes the second.
  ~DialogAnswer() { ::unsetenv(kName); }

 private:
  static constexpr const char* kName = "SORVANELLE_FILE_DIALOG_ANSWER";
};

TEST(DiagnosticsCommands, ExportDiagnosticsThroughTheDialog) {
  test::CommandHarness h;
  {
    // An empty answer plays the cancelled dialog, which reaches the page as a successful null.
    DialogAnswer none("");
    EXPECT_EQ(h.call("export_diagnostics", R"({"now":"today"})"), (test::Answer{true, "null"}));
    EXPECT_TRUE(h.tools.calls().empty());
  }
  const fs::path target = h.working.path() / "saved.txt";
  DialogAnswer chosen(target);
  EXPECT_EQ(h.call("export_diagnostics", R"({"now":"today"})"),
            (test::Answer{true, nlohmann::json(path_text(target)).dump()}));
  const std::string report = test::read_whole_file(target);
  // Checks the frame and the last section only; the tools were given no scripted answer here, so
  // the middle of the report is left open.
  EXPECT_TRUE(report.starts_with(header("today"))) << report;
  EXPECT_TRUE(report.ends_with("--- RUNTIME LOGS ---\nNo runtime log file found.\n\n")) << report;
}
#endif

}  // namespace
}  // namespace sorvanelle
