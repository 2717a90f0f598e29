#include "app/page_bridge.h"

#include <gtest/gtest.h>

#include "support/command_harness.h"

namespace sorvanelle::app {
namespace {

class RecordingWindow : public WindowControl {
 public:
  WindowState state() override {
    WindowState s;
    s.visible = true;
    s.title = "SorvanelleVPN";
    s.inner_width = s.outer_width = 480;
    s.inner_height = s.outer_height = 580;
    return s;
  }
  void show() override { calls.push_back("show"); }
  void close() override { calls.push_back("close"); }
  void minimize() override { calls.push_back("minimize"); }
  void toggle_maximize() override { calls.push_back("toggle_maximize"); }
  void center() override { calls.push_back("center"); }
  void set_size(int width, int height) override {
    calls.push_back("set_size " + std::to_string(width) + "x" + std::to_string(height));
  }
  std::vector<std::string> calls;
};

struct Reply {
  bool ok = false;
  std::string text;
  int count = 0;
};

class PageBridge : public ::testing::Test {
 protected:
  Reply send(std::string_view text, Origin origin = Origin::Local) {
    auto reply = std::make_shared<Reply>();
    BridgeTargets targets{context, window, harness.context};
    handle_page_message(targets, text, origin, [reply](bool ok, std::string answer) {
      reply->ok = ok;
      reply->text = std::move(answer);
      ++reply->count;
    });
    harness.runtime.drain();
    return *reply;
  }

  AppContext context = build_app_context();
  RecordingWindow window;
  test::CommandHarness harness;
};

TEST_F(PageBridge, ShellOperationsAnswerByTheGrant) {
  struct Case {
    const char* message;
    Origin origin;
    bool ok;
    const char* text;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {R"({"command":"plugin:window|show"})", Origin::Local, true, "null", {"show"}},
      {R"({"command":"plugin:window|show","args":null})", Origin::Local, true, "null", {"show"}},
      {R"({"command":"plugin:window|close"})", Origin::Local, true, "null", {"close"}},
      {R"({"command":"plugin:window|minimize"})", Origin::Local, true, "null", {"minimize"}},
      {R"({"command":"plugin:window|set_size","args":{"width":500,"height":600}})",
       Origin::Local,
       true,
       "null",
       {"set_size 500x600"}},
      {R"({"command":"plugin:window|title"})", Origin::Local, true, "\"SorvanelleVPN\"", {}},
      {R"({"command":"plugin:window|inner_size"})",
       Origin::Local,
       true,
       R"({"width":480,"height":580})",
       {}},
      {R"({"command":"plugin:app|version"})", Origin::Local, true, "\"1.1.9\"", {}},
      {R"({"command":"plugin:window|set_title","args":{"title":"x"}})",
       Origin::Local,
       false,
       "plugin:window|set_title is not allowed for this page",
       {}},
      {R"({"command":"plugin:window|hide"})",
       Origin::Local,
       false,
       "plugin:window|hide is not allowed for this page",
       {}},
      {R"({"command":"plugin:window|start_dragging"})",
       Origin::Local,
       false,
       "plugin:window|start_dragging is not allowed for this page",
       {}},
      {R"({"command":"plugin:window"})",
       Origin::Local,
       false,
       "plugin:window is not allowed for this page",
       {}},
      {R"({"command":"plugin:updater|check"})",
       Origin::Local,
       false,
       "plugin:updater|check is not available in this program",
       {}},
      {R"({"command":"plugin:window|set_size","args":{"width":0,"height":600}})",
       Origin::Local,
       false,
       "invalid args for plugin:window|set_size: `width` must be a whole number from 1 to 16384",
       {}},
      {R"({"command":"plugin:window|set_size","args":{"width":480}})",
       Origin::Local,
       false,
       "invalid args for plugin:window|set_size: missing `height`",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    window.calls.clear();
    const Reply reply = send(c.message, c.origin);
    EXPECT_EQ(reply.count, 1);
    EXPECT_EQ(reply.ok, c.ok);
    EXPECT_EQ(reply.text, c.text);
    EXPECT_EQ(window.calls, c.calls);
  }
}

TEST_F(PageBridge, CommandsGoToTheDispatcherAndFailuresArriveAsPlainText) {
  const Reply unknown = send(R"({"command":"no_such_command","args":{}})");
  EXPECT_FALSE(unknown.ok);
  EXPECT_EQ(unknown.text, "Command no_such_command not found");

  const Reply inline_command = send(R"({"command":"is_autostart_launch"})");
  EXPECT_TRUE(inline_command.ok);
  EXPECT_EQ(inline_command.text, "false");

  // The dispatcher answers a JSON string; the page gets the text inside it.
  const Reply bad_args = send(R"({"command":"save_settings","args":{}})");
  EXPECT_FALSE(bad_args.ok);
  EXPECT_EQ(bad_args.text.rfind("invalid args `settings` for command `save_settings`: ", 0), 0u)
      << bad_args.text;

  // Commands are not shell operations: the window is never touched.
  EXPECT_TRUE(window.calls.empty());
}

TEST_F(PageBridge, NothingRunsForASenderThatIsNotOurPage) {
  // Shell operations and the application's commands alike: a page the web
  // view was led to reaches neither, not even what the grant lists.
  const char* const messages[] = {
      R"({"command":"plugin:window|show"})",
      R"({"command":"plugin:app|version"})",
      R"({"command":"is_autostart_launch"})",
      R"({"command":"save_settings","args":{"settings":{"language":"en"}}})",
      R"({"command":"no_such_command"})",
  };
  for (const char* message : messages) {
    SCOPED_TRACE(message);
    const Reply reply = send(message, Origin::Remote);
    EXPECT_EQ(reply.count, 1);
    EXPECT_FALSE(reply.ok);
    const std::string command = read_page_message(message)->command;
    EXPECT_EQ(reply.text, command + " is not allowed for this page");
  }
  EXPECT_TRUE(window.calls.empty());
  EXPECT_FALSE(std::filesystem::exists(harness.settings_path()));
  // The same save from our own page does write.
  EXPECT_TRUE(send(R"({"command":"save_settings","args":{"settings":{"language":"en"}}})").ok);
  EXPECT_TRUE(std::filesystem::exists(harness.settings_path()));

  const Reply garbage = send("not json", Origin::Remote);
  EXPECT_FALSE(garbage.ok);
  EXPECT_EQ(garbage.text, "this message is not allowed for this page");
}

TEST_F(PageBridge, MalformedMessagesAreAnsweredNotDropped) {
  struct Case {
    std::string message;
    const char* text;  // the start of the answer
  };
  const Case cases[] = {
      {"not json", "invalid message: "},
      {std::string("{\"command\":\"get_settings\"}\0junk", 31),
       "invalid message: a NUL byte is not allowed at line 1 column 27"},
      {"[]", "invalid message: not an object"},
      {R"({"args":{}})", "invalid message: `command` must be a non-empty text"},
      {R"({"command":""})", "invalid message: `command` must be a non-empty text"},
      {R"({"command":7})", "invalid message: `command` must be a non-empty text"},
      {R"({"command":"get_settings","args":[1]})", "invalid message: `args` must be an object"},
      {R"({"command":"a","command":"b"})", "invalid message: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const Reply reply = send(c.message);
    EXPECT_EQ(reply.count, 1);
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.text.rfind(c.text, 0), 0u) << reply.text;
  }
}

TEST(PageEventScript, NamesTheEventAsAJavaScriptString) {
  EXPECT_EQ(page_event_script("tray-connect-toggle"),
            "window.dispatchEvent(new CustomEvent(\"sorvanelle:event\", {detail: {event: "
            "\"tray-connect-toggle\", payload: null}}));");
  // Quotes, line separators and bytes that are not UTF-8 cannot break out.
  const std::string script = page_event_script("a\"b\xE2\x80\xA8\xFF");
  EXPECT_NE(script.find(R"(event: "a\"b\u2028\ufffd", payload)"), std::string::npos) << script;
}

TEST(FailureText, UnquotesTheDispatchersStringAndKeepsAnythingElse) {
  EXPECT_EQ(failure_text(R"("Command x not found")"), "Command x not found");
  // A NUL inside the text is kept, and so is everything after it.
  EXPECT_EQ(failure_text(R"("bad \u0000 tail")"), std::string("bad \0 tail", 10));
  EXPECT_EQ(failure_text(R"("say \"hi\"")"), "say \"hi\"");
  EXPECT_EQ(failure_text("{\"a\":1}"), "{\"a\":1}");
}

TEST(WithoutNul, ShowsEachNulAndKeepsWhatFollows) {
  EXPECT_EQ(without_nul(std::string("a\0b\0", 4)),
            "a\xE2\x90\x80"
            "b\xE2\x90\x80");
  EXPECT_EQ(without_nul("plain"), "plain");
}

}  // namespace
}  // namespace sorvanelle::app
