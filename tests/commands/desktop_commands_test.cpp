/*
 * Covers three commands that reach out to the desktop: listing processes through tasklist, opening
 * a link and picking a program file. The harness replaces the outside part, so a test gives the
 * fake tool's output or the opener's result and checks the JSON answer together with what was
 * asked of the outside. A failed listing turns into an empty list, whereas a failed opening is
 * reported to the caller.
 */
#include "commands/desktop_commands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/shell_open.h"
#include "support/command_harness.h"
#ifndef _WIN32
#include "platform/posix/scoped_environment.h"
#endif

namespace sorvanelle {
namespace {

using test::Answer;
using test::CommandHarness;

// An answer that is not an array of strings makes the conversion throw, which ends the test; the
// line before has by then recorded the answer's text.
std::vector<std::string> names_in(const Answer& answer) {
  EXPECT_TRUE(answer.ok) << answer.json;
  return nlohmann::json::parse(answer.json).get<std::vector<std::string>>();
}

void answer_tasklist_with(CommandHarness& h, std::string output) {
  // The output is captured by value because the reply is used after this function has returned.
  h.tools.reply_with(
      [output](const test::RecordedToolCall&) -> Result<platform::ToolOutput, std::string> {
        return platform::ToolOutput{0, output, "ignored"};
      });
}

TEST(RunningProcesses, TasklistLinesBecomeDistinctSortedNames) {
  struct Case {
    const char* name;
    std::string output;
    std::vector<std::string> expected;
  };
  // The name is the first quoted field of a line; lines without one, like the INFO line, are
  // dropped. The ending is compared without regard to case, so "Setup.Exe" stays and "Registry"
  // becomes "Registry.exe". Sorting by bytes would put "Beta.exe" before "alpha.exe", as capitals
  // come first.
  const Case cases[] = {
      {"pseudo-processes skipped, repeats once, missing extension added",
       "\"System Idle Process\",\"0\",\"Services\",\"0\",\"8 K\"\r\n"
       "\"System\",\"4\",\"Services\",\"0\",\"144 K\"\r\n"
       "\"svchost.exe\",\"812\",\"Services\",\"0\",\"20,100 K\"\r\n"
       "\"svchost.exe\",\"904\",\"Services\",\"0\",\"11,512 K\"\r\n"
       "\"Registry\",\"96\",\"Services\",\"0\",\"31,000 K\"\r\n",
       {"Registry.exe", "svchost.exe"}},
      {"an extension in capitals is kept and not doubled",
       "\"NOTEPAD.EXE\",\"1\"\n\"Setup.Exe\",\"2\"\n",
       {"NOTEPAD.EXE", "Setup.Exe"}},
      {"only the exact pseudo-process names are skipped",
       "\"system\"\n\"System Idle\"\n",
       {"System Idle.exe", "system.exe"}},
      {"tasklist's line when nothing matches",
       "INFO: No tasks are running which match the specified criteria.\r\n",
       {}},
      {"empty output", "", {}},
      {"lines without a closed quoted field, or with an empty one",
       "no quotes here\n\"unclosed.exe\n\"\",\"5\"\n  \"late.exe\",\"6\"",
       {"late.exe"}},
      {"sorted by lower case, not by bytes",
       "\"zeta.exe\"\n\"Beta.exe\"\n\"alpha.exe\"\n\"\xC3\x84pfel\"\n",
       {"alpha.exe", "Beta.exe", "zeta.exe", "\xC3\x84pfel.exe"}},
      // U+0130 lower-cases to "i" and U+0307, which sorts after "b".
      {"full lower case decides the order",
       "\"\xC4\xB0"
       "a.exe\"\n\"ib.exe\"\n",
       {"ib.exe",
        "\xC4\xB0"
        "a.exe"}},
      // A Cyrillic "ЕХЕ" looks like ".EXE" but lower-cases to other letters.
      {"only a real .exe counts",
       "\"tool.\xD0\x95\xD0\xA5\xD0\x95\"\n",
       {"tool.\xD0\x95\xD0\xA5\xD0\x95.exe"}},
      {"bytes that are not UTF-8 are replaced",
       "\"bad\xFFname.exe\"\n",
       {"bad\xEF\xBF\xBDname.exe"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new harness for each row keeps the recorded tool calls down to this row's one.
    CommandHarness h;
    answer_tasklist_with(h, c.output);
    EXPECT_EQ(names_in(h.call("get_running_processes")), c.expected);
    // /NH leaves out the header line, whose first quoted field would otherwise be taken for a
    // process.
    EXPECT_EQ(h.tools.lines(), std::vector<std::string>{"tasklist /FO CSV /NH"});
  }
}

TEST(RunningProcesses, NamesDifferingOnlyInCaseAreTwoEntries) {
  CommandHarness h;
  answer_tasklist_with(h, "\"App.exe\"\n\"app.exe\"\n\"App.exe\"\n\"aa.exe\"\n");
  const auto names = names_in(h.call("get_running_processes"));
  // Stops the test before names[0] is read from a list that may be empty.
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[0], "aa.exe");
  // Both spellings have the same lower-case form, so their order between themselves is left open;
  // only "aa.exe" has a fixed place.
  EXPECT_THAT(names, testing::UnorderedElementsAre("aa.exe", "App.exe", "app.exe"));
}

TEST(RunningProcesses, ATasklistThatCannotRunOrWhoseJobFailsGivesAnEmptyList) {
  CommandHarness h;
  h.tools.reply_with(
      [](const test::RecordedToolCall&) -> Result<platform::ToolOutput, std::string> {
        return fail(std::string("The system cannot find the file specified."));
      });
  EXPECT_EQ(h.call("get_running_processes"), (Answer{true, "[]"}));

  // An exception thrown in the job ends the same way as an error that is returned.
  h.tools.reply_with(
      [](const test::RecordedToolCall&) -> Result<platform::ToolOutput, std::string> {
        throw std::runtime_error("pool job failed");
      });
  EXPECT_EQ(h.call("get_running_processes"), (Answer{true, "[]"}));
}

// Records the links the desktop was asked to open.
struct OpenUrl : testing::Test {
  OpenUrl() {
    h.app.open_url = [this](std::string_view url) -> Result<void, std::string> {
      // Recorded before the failure is looked at, so an empty list means that the opener was not
      // called at all.
      opened.emplace_back(url);
      if (failure) return fail(*failure);
      return {};
    };
  }
  CommandHarness h;
  std::vector<std::string> opened;
  std::optional<std::string> failure;
};

TEST_F(OpenUrl, WebLinksAreHandedOnUnchangedAndAnswerNull) {
  // Capitals in the scheme, a port, a query, an IPv6 host and letters outside ASCII must all
  // arrive as they were given.
  const char* links[] = {"https://t.me/SorvanelleHelp", "HTTP://example.test:8080/a?b=c#d",
                         "https://[::1]/", "https://пример.test/путь"};
  for (const char* link : links) {
    SCOPED_TRACE(link);
    opened.clear();
    EXPECT_EQ(h.call("open_url", nlohmann::json{{"url", link}}.dump()), (Answer{true, "null"}));
    EXPECT_EQ(opened, std::vector<std::string>{link});
  }
}

TEST_F(OpenUrl, TheHandlersFailureIsTheAnswer) {
  failure = "ShellExecuteW failed with code 31";
  EXPECT_EQ(h.call("open_url", R"({"url":"https://unknown.test/"})"),
            (Answer{false, test::string_answer("ShellExecuteW failed with code 31")}));
}

TEST_F(OpenUrl, AnythingButAWebLinkIsRefusedBeforeTheDesktopSeesIt) {
  // Being refused takes little: another scheme, no host, or a blank, quote, backslash or control
  // character anywhere in the text. The leading blank is not trimmed away to make the link fit.
  const char* refused[] = {
      "file:///C:/Windows/System32/calc.exe",
      "C:\\Windows\\System32\\calc.exe",
      "\\\\attacker.test\\share\\run.exe",
      "calc",
      "tg://resolve?domain=x",
      "javascript:alert(1)",
      "mailto:someone@example.test",
      "ms-settings:network-proxy",
      "",
      " https://leading.blank.test/",
      "https://",
      "https:///no-host",
      "https:\\\\backslashes.test",
      "https://a.test/\\..\\run.exe",
      "https://a.test/\" --renderer-cmd-prefix=calc",
      "https://a.test/two words",
      "https://a.test/\ttab",
      "https://a.test/\nline",
      "httpx://a.test/",
      "http:/one-slash.test",
  };
  for (const char* link : refused) {
    SCOPED_TRACE(link);
    EXPECT_EQ(h.call("open_url", nlohmann::json{{"url", link}}.dump()),
              (Answer{false, test::string_answer(std::string(kNotWebLinkText))}));
  }
  // The list is not cleared between rows, so a single link handed on would show up here.
  EXPECT_TRUE(opened.empty());
}

TEST_F(OpenUrl, ArgumentsAndPoolFailures) {
  EXPECT_EQ(h.call("open_url", "{}"),
            (Answer{false, test::string_answer("invalid args `url` for command `open_url`: "
                                               "command open_url missing required key url")}));
  EXPECT_FALSE(h.call("open_url", R"({"url":7})").ok);
  EXPECT_TRUE(opened.empty());

  // Replaces the recording opener, so the list of opened links has to be checked before this.
  h.app.open_url = [](std::string_view) -> Result<void, std::string> {
    throw std::runtime_error("worker gone");
  };
  // An exception gets the "Task join error: " prefix, while an error returned by the opener is
  // passed on as it is.
  EXPECT_EQ(h.call("open_url", R"({"url":"https://a.test/"})"),
            (Answer{false, test::string_answer("Task join error: worker gone")}));
}

TEST(PickExeFile, AnswersThePathOrNull) {
#ifdef _WIN32
  GTEST_SKIP() << "the Windows dialog waits for a user";
#else
  test::ScopedEnvironment environment;
  CommandHarness h;
  // With the variable unset the dialog counts as closed without a choice, which is null and not an
  // error.
  environment.set("SORVANELLE_FILE_DIALOG_ANSWER", std::nullopt);
  EXPECT_EQ(h.call("pick_exe_file"), (Answer{true, "null"}));
  environment.set("SORVANELLE_FILE_DIALOG_ANSWER", "/opt/Прокси/core.exe");
  EXPECT_EQ(h.call("pick_exe_file"), (Answer{true, R"("/opt/Прокси/core.exe")"}));
#endif
}

#ifndef _WIN32
// A test build must never start a browser: the link is only written down.
TEST(SystemLinkOpener, TestBuildsRecordInsteadOfOpening) {
  test::ScratchDir dir("sorvanelle-opened-links");
  const auto file = dir.path() / "opened.txt";
  test::ScopedEnvironment environment;
  environment.set("SORVANELLE_OPENED_LINKS_FILE", std::nullopt);
  // With no file to write to, the opener reports failure.
  EXPECT_FALSE(platform::open_with_shell("https://a.test/"));
  environment.set("SORVANELLE_OPENED_LINKS_FILE", file.string());
  EXPECT_TRUE(platform::open_with_shell("https://a.test/"));
  EXPECT_TRUE(platform::open_with_shell("https://b.test/"));
  // Links are appended one per line in the order of the calls; the failed first call left nothing
  // behind.
  EXPECT_EQ(test::read_whole_file(file), "https://a.test/\nhttps://b.test/\n");
}
#endif

}  // namespace
}  // namespace sorvanelle
