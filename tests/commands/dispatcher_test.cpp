/*
 * Checks how a command call travels from its name and payload to exactly one answer. Each test
 * builds a call whose responder leads to an AnswerBox, hands it to the dispatcher and compares the
 * JSON or error text that arrives. The first tests use the application's own commands; the later
 * ones pass a small table of their own, to control when a task finishes or to make a command
 * throw. The task held open there waits on a process-wide flag, which its test must clear before
 * dispatching and set afterwards. The last test drives a responder directly.
 */
#include "commands/dispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "commands/command_args.h"
#include "support/command_harness.h"

namespace sorvanelle {
namespace {

using test::Answer;
using test::AnswerBox;
using test::CommandHarness;

TEST(Dispatcher, RejectsCallsItCannotRunWithTheShellsTexts) {
  struct Case {
    const char* name;
    std::string command;
    std::string payload;
    std::string error;
  };
  // The columns count from 1 within the payload: in {"settings":5} the 5 is the 13th character,
  // and in {"settings":{"mode":1}} the 1 is the 21st. Changing a payload's spacing or key changes
  // the expected text.
  const Case cases[] = {
      {"name in capitals", "GET_SETTINGS", "{}", "Command GET_SETTINGS not found"},
      {"leading space kept in the text", " get_settings", "{}", "Command  get_settings not found"},
      {"a name that is no command", "restart_core", "{}", "Command restart_core not found"},
      {"missing argument", "save_settings", "{}",
       "invalid args `settings` for command `save_settings`: command save_settings missing "
       "required key settings"},
      {"payload that is not an object", "save_settings", "[1]",
       "invalid args `settings` for command `save_settings`: command save_settings missing "
       "required key settings"},
      {"argument of the wrong type", "save_settings", R"({"settings":5})",
       "invalid args `settings` for command `save_settings`: invalid type: integer `5`, expected "
       "struct AppSettings at line 1 column 13"},
      {"record field of the wrong type", "save_settings", R"({"settings":{"mode":1}})",
       "invalid args `settings` for command `save_settings`: invalid type: integer `1`, expected "
       "a string at line 1 column 21"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A harness per row keeps the check on the data folder honest: a folder made by one row cannot
    // be blamed on the next.
    CommandHarness h;
    EXPECT_EQ(h.call(c.command, c.payload), (Answer{false, test::string_answer(c.error)}));
    EXPECT_FALSE(std::filesystem::exists(h.app_data_dir())) << "nothing may run";
    EXPECT_TRUE(h.effects.events.empty());
  }
}

TEST(Dispatcher, BytesPayloadIsRejectedForACommandWithArguments) {
  CommandHarness h;
  AnswerBox box;
  // Built by hand because make_call takes its payload as JSON text. With raw bytes there are no
  // keys to look up, so the error says that instead of calling the key missing.
  CommandCall call{"save_settings", BytesPayload{{1, 2, 3}}, "main", box.responder()};
  invoke_handler(h.context, call);
  EXPECT_EQ(
      box.wait(),
      (Answer{false, test::string_answer("invalid args `settings` for command `save_settings`: "
                                         "command save_settings expected a value for key settings "
                                         "but the IPC call used a bytes payload")}));
}

TEST(Dispatcher, ExtraMembersAreIgnored) {
  CommandHarness h;
  // The settings member has the wrong type for a record, yet it does no harm, because get_settings
  // does not read an argument of that name.
  EXPECT_TRUE(h.call("get_settings", R"({"unused":[1,2],"settings":"x"})").ok);
  EXPECT_TRUE(h.call("save_settings", R"({"settings":{},"runtimeState":1,"other":true})").ok);
}

TEST(Dispatcher, NotFoundLeavesTheCallToTheShell) {
  CommandHarness h;
  AnswerBox box;
  auto call = h.make_call("no_such_command", "{}", box);
  // False means no row matched and the call is still unanswered. The caller then has to answer it,
  // so the dispatcher must not have used the responder.
  EXPECT_FALSE(invoke_dispatch(h.context, call));
  EXPECT_FALSE(box.has_answer());
}

TEST(Dispatcher, InlineCommandsAnswerBeforeDispatchReturns) {
  CommandHarness h;
  AnswerBox box;
  auto call = h.make_call("get_settings", "{}", box);
  EXPECT_TRUE(invoke_dispatch(h.context, call));
  // Read without waiting: an inline command has answered by the time dispatch returns, so the
  // count is already final.
  EXPECT_EQ(box.count(), 1);
}

// Task rows, on a table of the test's own.
std::atomic<int> g_release{0};

// Reads its argument before it waits, so a call without an id is rejected at once whatever the
// flag holds. With an id it spins, yielding the thread, until the flag is set.
void waiting_task(DispatchContext&, CommandCall& call) {
  auto id = read_argument<std::string>(call, "id");
  if (!id) return call.responder.reject(id.error());
  while (g_release.load() == 0) std::this_thread::yield();
  call.responder.resolve(*id);
}

// Hands the sum to the blocking pool and waits for it inside the task, so the 42 proves that the
// result made the trip back.
void blocking_task(DispatchContext& context, CommandCall& call) {
  auto work = context.runtime.spawn_blocking([] { return 41 + 1; });
  call.responder.resolve(work.get());
}

void throwing_command(DispatchContext&, CommandCall&) {
  throw std::runtime_error("boom");
}

constexpr CommandRow kTestTable[] = {
    {"waiting_task", RunsAs::Task, &waiting_task},
    {"blocking_task", RunsAs::Task, &blocking_task},
    {"throwing_command", RunsAs::Inline, &throwing_command},
};

TEST(Dispatcher, TasksAnswerLaterAndConcurrently) {
  CommandHarness h;
  // The flag is global and stays 1 after this test, so a repeated run in the same process would
  // release the tasks too early without this reset.
  g_release = 0;
  AnswerBox first, second;
  auto call1 = h.make_call("waiting_task", R"({"id":"one"})", first);
  auto call2 = h.make_call("waiting_task", R"({"id":"two"})", second);
  EXPECT_TRUE(invoke_dispatch(kTestTable, h.context, call1));
  EXPECT_TRUE(invoke_dispatch(kTestTable, h.context, call2));
  // Not a matter of timing: neither task can get past its loop while the flag is 0. Had dispatch
  // run the first one inline, it would not have returned at all.
  EXPECT_FALSE(first.has_answer());
  EXPECT_FALSE(second.has_answer());
  g_release = 1;
  EXPECT_EQ(first.wait(), (Answer{true, "\"one\""}));
  EXPECT_EQ(second.wait(), (Answer{true, "\"two\""}));
}

TEST(Dispatcher, TaskArgumentsAreReadWhenTheTaskRuns) {
  CommandHarness h;
  AnswerBox box;
  auto call = h.make_call("waiting_task", "{}", box);
  // Dispatch reports success although the id is missing, since it only starts the task. The
  // rejection arrives through the box later.
  EXPECT_TRUE(invoke_dispatch(kTestTable, h.context, call));
  EXPECT_EQ(box.wait(),
            (Answer{false, test::string_answer("invalid args `id` for command `waiting_task`: "
                                               "command waiting_task missing required key id")}));
}

TEST(Dispatcher, BlockingWorkRunsOnThePool) {
  CommandHarness h;
  AnswerBox box;
  auto call = h.make_call("blocking_task", "{}", box);
  EXPECT_TRUE(invoke_dispatch(kTestTable, h.context, call));
  EXPECT_EQ(box.wait(), (Answer{true, "42"}));
}

TEST(Dispatcher, ACommandThatThrowsIsAnsweredOnce) {
  CommandHarness h;
  AnswerBox box;
  auto call = h.make_call("throwing_command", "{}", box);
  // The exception must stop inside the dispatcher, which still counts the call as handled and
  // turns the exception's text into the rejection.
  EXPECT_TRUE(invoke_dispatch(kTestTable, h.context, call));
  EXPECT_EQ(box.count(), 1);
  EXPECT_EQ(box.wait(),
            (Answer{false, test::string_answer("command throwing_command failed: boom")}));
}

// A record with a text that is not UTF-8 (a system message in a legacy code
// page, say) is still answered, the bad bytes replaced, never lost to a
// serialisation error; and only the first answer counts.
TEST(Responder, AnswersOnceAndReplacesTextThatIsNotUtf8) {
  const std::string replacement = "\xEF\xBF\xBD";
  // The ordered kind of JSON keeps state before message, as written, so the result can be compared
  // as plain text.
  const struct {
    const char* name;
    nlohmann::ordered_json value;
    std::string json;
  } rows[] = {
      {"a bare text", std::string("\xFF"), "\"" + replacement + "\""},
      {"a field of a record",
       nlohmann::ordered_json{{"state", "error"}, {"message", "no \xFF access"}},
       "{\"state\":\"error\",\"message\":\"no " + replacement + " access\"}"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    AnswerBox box;
    Responder responder = box.responder();
    responder.resolve(row.value);
    // A second answer with a different value: were it accepted, either the count or the text below
    // would differ.
    responder.resolve(1);
    EXPECT_EQ(box.count(), 1);
    EXPECT_EQ(box.wait(), (Answer{true, row.json}));
  }
}

}  // namespace
}  // namespace sorvanelle
