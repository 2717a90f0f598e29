// The stand-in core's configuration test (`-t -f <config>`), its command line
// and its control file, run as the system runs them: as a program that ends.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/path_text.h"
#include "config_builder/core_document.h"
#include "config_builder/proxy_entry.h"
#include "platform/tool_runner.h"
#include "support/test_paths.h"

namespace sorvanelle {
namespace {

namespace fs = std::filesystem;

// The temporary stream closes at the end of the statement, so the whole text is on disk before a
// caller starts the core. Binary mode keeps line ends as given, which the CRLF row relies on; an
// earlier file of that name is replaced.
void write_text(const fs::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The document the system writes for a proxy-mode start.
std::string system_document(std::string_view mode, CoreDocumentSettings settings = {}) {
  // A link that no longer builds is recorded as a failure and the document is composed with an
  // empty entry. EXPECT is needed because ASSERT cannot be used in a function that returns a
  // value.
  auto entry = build_proxy_entry("hysteria2://pass@127.0.0.1:8443?sni=node.test#node");
  EXPECT_TRUE(entry) << "the fixture's share link no longer builds";
  CoreDocumentInputs inputs;
  inputs.mode = mode;
  // The missing-line rows look for this exact value as `secret: "f00dfeed"`, so the two change
  // together.
  inputs.secret = "f00dfeed";
  // The view points into `entry`, which has to stay alive until the document is composed.
  inputs.proxy_entry = entry ? std::string_view(*entry) : "";
  inputs.settings = settings;
  return compose_core_document(inputs);
}

// Takes out the first place where the line and its newline occur. The search is not tied to a line
// start, but the port numbers keep it exact: "port: 20809\n" does not occur within "socks-port:
// 20810\n". If nothing matches, the test fails and the text comes back unchanged.
std::string without_line(std::string text, std::string_view line) {
  const std::string whole = std::string(line) + "\n";
  const std::size_t at = text.find(whole);
  EXPECT_NE(at, std::string::npos) << "the document no longer has " << line;
  if (at != std::string::npos) text.erase(at, whole.size());
  return text;
}

// Each test has its own copy of the program, so its control file is its own.
class StandInCoreConfigTest : public ::testing::Test {
 protected:
  StandInCoreConfigTest() {
    std::error_code ec;
    fs::copy_file(path_from_text(SORVANELLE_STAND_IN_CORE), core_, ec);
    // A constructor cannot use ASSERT, so a failed copy is only recorded here and the test body
    // still runs.
    EXPECT_FALSE(ec) << "copying the stand-in core: " << ec.message();
  }

  // Runs this test's copy of the core and hands back its exit code and output. If the program
  // could not be run at all, the result carries 255, a code no test here expects, so the caller's
  // own comparison fails too.
  platform::ToolOutput run(const std::vector<std::string>& args) {
    auto output = platform::run_program(core_, args);
    EXPECT_TRUE(output) << output.error();
    if (output) return *output;
    platform::ToolOutput none;
    none.exit_code = 255;
    return none;
  }

  platform::ToolOutput test_document(std::string_view text) {
    write_text(config_, text);
    return run({"-t", "-f", config_text_});
  }

  // The file lies beside the copied program and stays in force for every later run in the same
  // test, until the next call overwrites it.
  void control(std::string_view json) { write_text(dir_.path() / "stand-in-core.json", json); }

  // Members are initialised in the order of declaration: both paths are built from `dir_`, and
  // `config_text_` from `config_`. Moving `dir_` down would use it before it exists.
  test::ScratchDir dir_{"stand-in-core"};
  fs::path core_ = dir_.path() / "mihomo.exe";
  fs::path config_ = dir_.path() / "config.yaml";
  // Serves both as the argument and as the path expected in the error text, so the two agree
  // character for character.
  std::string config_text_ = path_text(config_);
};

TEST_F(StandInCoreConfigTest, AcceptsWhatTheSystemWrites) {
  const struct {
    const char* name;
    std::string document;
  } rows[] = {
      {"proxy mode", system_document("proxy")},
      {"tun mode", system_document("tun")},
      {"whitelist, no bypass",
       [] {
         CoreDocumentSettings settings;
         settings.bypass_ru = false;
         settings.split_tunneling_mode = "whitelist";
         return system_document("proxy", settings);
       }()},
      {"CRLF line ends",
       [] {
         // Each "\n" becomes "\r\n", so "rules:" reaches the core as "rules:\r". The core has to
         // accept that as the same line.
         std::string crlf;
         for (const char c : system_document("proxy"))
           crlf += c == '\n' ? "\r\n" : std::string(1, c);
         return crlf;
       }()},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const platform::ToolOutput output = test_document(row.document);
    EXPECT_EQ(output.exit_code, 0u) << output.standard_error;
    EXPECT_EQ(output.standard_error, "");
  }
}

TEST_F(StandInCoreConfigTest, NamesTheFirstMissingLine) {
  const std::string good = system_document("proxy");
  const std::string prefix = "configuration file " + config_text_ + ": ";
  const struct {
    std::string document;
    std::string reason;
  } rows[] = {
      // "port:" must match as a whole line, not inside "socks-port:".
      {without_line(good, "port: 20809"), "missing line: port: 20809"},
      {without_line(good, "socks-port: 20810"), "missing line: socks-port: 20810"},
      {without_line(good, "mixed-port: 20811"), "missing line: mixed-port: 20811"},
      {without_line(good, "allow-lan: false"), "missing line: allow-lan: false"},
      {without_line(good, "external-controller: 127.0.0.1:9090"),
       "missing line: external-controller: 127.0.0.1:9090"},
      {without_line(good, "secret: \"f00dfeed\""), "missing line: secret: \"<text>\""},
      {without_line(good, "proxies:"), "missing line: proxies:"},
      {without_line(good, "rules:"), "missing line: rules:"},
      // An indented copy is a different key.
      {[&] {
         // The appended line also stops the MATCH rule from being last, yet the missing line is
         // the reason expected: missing lines are reported ahead of the last-line rule.
         std::string text = without_line(good, "allow-lan: false");
         return text + "  allow-lan: false\n";
       }(),
       "missing line: allow-lan: false"},
      {good + "tun:\n  enable: true\n", "the last line is not a \"- MATCH,\" rule"},
      {without_line(good, "  - MATCH,selected"), "the last line is not a \"- MATCH,\" rule"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.reason);
    const platform::ToolOutput output = test_document(row.document);
    EXPECT_EQ(output.exit_code, 1u);
    // The whole text is compared, so a second reason after the first would fail the row.
    EXPECT_EQ(output.standard_error, prefix + row.reason + "\n");
  }
}

// No configuration is written in this test, so the first two rows name a file that does not exist;
// the third names the scratch folder itself.
TEST_F(StandInCoreConfigTest, UnreadableConfigurationFailsWithTheReason) {
  const struct {
    std::vector<std::string> args;
    std::string reason;
  } rows[] = {
      {{"-t", "-f", config_text_}, "no such file"},
      {{"-f", config_text_, "-d", path_text(dir_.path())}, "no such file"},
      {{"-t", "-f", path_text(dir_.path())}, "not a regular file"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.args.back());
    const platform::ToolOutput output = run(row.args);
    EXPECT_EQ(output.exit_code, 1u);
    // The path follows "-f": index 2 in {"-t", "-f", path}, index 1 in {"-f", path, "-d", folder}.
    EXPECT_EQ(output.standard_error, "configuration file " + row.args[row.args[0] == "-t" ? 2 : 1] +
                                         ": " + row.reason + "\n");
  }
}

// The run form, without "-t", makes the same check and ends with the same code and message as the
// test form.
TEST_F(StandInCoreConfigTest, RunRefusesADocumentMissingALine) {
  write_text(config_, without_line(system_document("proxy"), "allow-lan: false"));
  const platform::ToolOutput output = run({"-f", config_text_, "-d", path_text(dir_.path())});
  EXPECT_EQ(output.exit_code, 1u);
  EXPECT_EQ(output.standard_error,
            "configuration file " + config_text_ + ": missing line: allow-lan: false\n");
}

TEST_F(StandInCoreConfigTest, OtherCommandLinesExitWithUsage) {
  const std::vector<std::vector<std::string>> rows = {
      {},
      {"-t"},
      {"-f"},
      {"-d", path_text(dir_.path())},
      {"-t", "-f", config_text_, "--extra"},
      {"-t", "-t", "-f", config_text_},
      {"-f", config_text_, "-f", config_text_},
      {"-v"},
  };
  // With a valid configuration in place, exit code 2 can only come from the command line; a
  // missing file would give 1.
  write_text(config_, system_document("proxy"));
  for (const auto& args : rows) {
    std::string line;
    for (const auto& arg : args) line += arg + " ";
    SCOPED_TRACE(line);
    const platform::ToolOutput output = run(args);
    EXPECT_EQ(output.exit_code, 2u);
    EXPECT_NE(output.standard_error.find("usage: mihomo -t -f <config>\n"), std::string::npos)
        << output.standard_error;
  }
}

// The control file's answer wins in both directions: a good document fails with "boom", and a text
// that is no configuration passes. In the third row "-t" takes 7 from "test" and ignores the 3
// under "run"; output that is not given stays empty.
TEST_F(StandInCoreConfigTest, ControlFileReplacesTheTestsAnswer) {
  const struct {
    std::string control;
    std::string document;
    unsigned exit_code;
    std::string standard_output;
    std::string standard_error;
  } rows[] = {
      {R"({"test": {"exitCode": 1, "stderr": "boom"}})", system_document("proxy"), 1, "", "boom"},
      {R"({"test": {"exitCode": 0, "stdout": "fine"}})", "not a configuration", 0, "fine", ""},
      {R"({"test": {"exitCode": 7}, "run": {"exitCode": 3}})", system_document("proxy"), 7, "", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.control);
    control(row.control);
    const platform::ToolOutput output = test_document(row.document);
    EXPECT_EQ(output.exit_code, row.exit_code);
    EXPECT_EQ(output.standard_output, row.standard_output);
    EXPECT_EQ(output.standard_error, row.standard_error);
  }
}

TEST_F(StandInCoreConfigTest, MalformedControlFileExitsWithItsName) {
  // Errors under "run" and "controller" are expected even though the core is started with "-t", so
  // the whole control file is checked, not just the section in use. 18446744073709551615 is 2^64 -
  // 1, which would turn into -1 if it were forced into a signed 64-bit integer.
  const struct {
    std::string control;
    std::string reason;
  } rows[] = {
      {"{", "parse error"},
      {"[]", "control file must be an object"},
      {R"({"tset": {"hang": true}})", "unknown key control file.tset"},
      {R"({"run": {"exitAfter": 100}})", "unknown key run.exitAfter"},
      {R"({"run": {"exitAfterMs": "100"}})", "run.exitAfterMs must be an integer"},
      {R"({"run": {"listenDelayMs": -1}})", "run.listenDelayMs is out of range"},
      {R"({"run": {"logLines": "one"}})", "run.logLines must be a list of strings"},
      {R"({"run": {"logLines": ["one", 2]}})", "run.logLines[] must be a string"},
      {R"({"test": {"hang": 1}})", "test.hang must be true or false"},
      {R"({"test": {"exitCode": 18446744073709551615}})", "test.exitCode is out of range"},
      {R"({"controller": {"status": 42}})", "controller.status is out of range"},
      {R"({"controller": []})", "controller must be an object"},
  };
  // Written once for all rows: the document is good, so the exit code 2 below comes from the
  // control file.
  write_text(config_, system_document("proxy"));
  for (const auto& row : rows) {
    SCOPED_TRACE(row.control);
    control(row.control);
    const platform::ToolOutput output = run({"-t", "-f", config_text_});
    EXPECT_EQ(output.exit_code, 2u);
    EXPECT_NE(output.standard_error.find("stand-in-core.json: "), std::string::npos)
        << output.standard_error;
    // File name and reason are looked for separately, which leaves the folder before the name and
    // the parser's own details free to vary.
    EXPECT_NE(output.standard_error.find(row.reason), std::string::npos) << output.standard_error;
  }
}

}  // namespace
}  // namespace sorvanelle
