#include "commands/restart_commands.h"

#include <gtest/gtest.h>

#include "support/command_harness.h"

namespace sorvanelle {
namespace {

using test::Answer;
using test::CommandHarness;

TEST(RestartAsAdmin, ExitsOnlyOnceTheElevatedProgramStarted) {
  struct Case {
    std::intptr_t code;
    Answer answer;
    std::vector<int> exits;
  };
  const Case cases[] = {
      {42, {true, "null"}, {0}},
      {33, {true, "null"}, {0}},
      {32, {false, test::string_answer("elevation failed: ShellExecuteW returned code 32")}, {}},
      {5, {false, test::string_answer("elevation failed: ShellExecuteW returned code 5")}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    CommandHarness h;
    std::vector<std::filesystem::path> started;
    std::vector<int> exits;
    h.app.start_elevated = [&](const std::filesystem::path& program) {
      started.push_back(program);
      return c.code;
    };
    h.app.exit_program = [&](int status) { exits.push_back(status); };
    h.app.desktop_program = []() -> Result<std::filesystem::path, std::string> {
      return std::filesystem::path("C:\\Apps\\SorvanelleVPN.exe");
    };
    EXPECT_EQ(h.call("restart_as_admin"), c.answer);
    EXPECT_EQ(started, std::vector<std::filesystem::path>{"C:\\Apps\\SorvanelleVPN.exe"});
    EXPECT_EQ(exits, c.exits);
  }

  CommandHarness h;
  h.app.desktop_program = []() -> Result<std::filesystem::path, std::string> {
    return fail(std::string("The system cannot find the file specified."));
  };
  h.app.start_elevated = [](const std::filesystem::path&) -> std::intptr_t {
    ADD_FAILURE() << "nothing to start";
    return 42;
  };
  EXPECT_EQ(h.call("restart_as_admin"),
            (Answer{false, test::string_answer(
                               "elevation failed: The system cannot find the file specified.")}));
  // The command-line tool: started elevated it would only print its usage.
  h.app.desktop_program = nullptr;
  EXPECT_EQ(h.call("restart_as_admin"),
            (Answer{false, test::string_answer("restart_as_admin needs the desktop program")}));
}

TEST(RestartApp, HandsOverToTheDesktopProgramWithoutAnswering) {
  CommandHarness h;
  int restarts = 0;
  h.app.restart_program = [&] { ++restarts; };
  test::AnswerBox box;
  auto call = h.make_call("restart_app", "{}", box);
  invoke_handler(h.context, call);
  EXPECT_EQ(restarts, 1);
  EXPECT_EQ(box.count(), 0) << "the program starts anew instead";

  CommandHarness headless;
  EXPECT_EQ(headless.call("restart_app"),
            (Answer{false, test::string_answer("restart_app needs the desktop program")}));
}

}  // namespace
}  // namespace sorvanelle
