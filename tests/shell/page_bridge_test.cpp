#include "shell/page_bridge.h"

#include <gtest/gtest.h>

#include "support/command_harness.h"

namespace sorvanelle::shell {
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
  Reply send(std::string_view text, app::Origin origin = app::Origin::Local) {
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

  app::AppContext context = app::build_app_context();
  RecordingWindow window;
  test::CommandHarness harness;
};

TEST_F(PageBridge, ShellOperationsAnswerByTheGrant) {
  struct Case {
    const char* message;
    app::Origin origin;
    bool ok;
    const char* text;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {R"({"command":"plugin:window|show"})", app::Origin::Local, true, "null", {"show"}},
      {R"({"command":"plugin:window|show","args":null})",
       app::Origin::Local,
       true,
       "null",
       {"show"}},
      {R"({"command":"plugin:window|close"})", app::Origin::Local, true, "null", {"close"}},
      {R"({"command":"plugin:window|minimize"})", app::Origin::Local, true, "null", {"minimize"}},
      {R"({"command":"plugin:window|set_size","args":{"width":500,"height":600}})",
       app::Origin::Local,
       true,
       "null",
       {"set_size 500x600"}},
      {R"({"command":"plugin:window|title"})", app::Origin::Local, true, "\"SorvanelleVPN\"", {}},
      {R"({"command":"plugin:window|inner_size"})",
       app::Origin::Local,
       true,
       R"({"width":480,"height":580})",
       {}},
      {R"({"command":"plugin:app|version"})", app::Origin::Local, true, "\"1.1.9\"", {}},
      // A remote page reaches nothing, not even what the grant lists.
      {R"({"command":"plugin:window|show"})",
       app::Origin::Remote,
       false,
       "plugin:window|show is not allowed for this page",
       {}},
      {R"({"command":"plugin:window|set_title","args":{"title":"x"}})",
       app::Origin::Local,
       false,
       "plugin:window|set_title is not allowed for this page",
       {}},
      {R"({"command":"plugin:window|hide"})",
       app::Origin::Local,
       false,
       "plugin:window|hide is not allowed for this page",
       {}},
      {R"({"command":"plugin:window|start_dragging"})",
       app::Origin::Local,
       false,
       "plugin:window|start_dragging is not allowed for this page",
       {}},
      {R"({"command":"plugin:window"})",
       app::Origin::Local,
       false,
       "plugin:window is not allowed for this page",
       {}},
      {R"({"command":"plugin:updater|check"})",
       app::Origin::Local,
       false,
       "plugin:updater|check is not available in this program",
       {}},
      {R"({"command":"plugin:window|set_size","args":{"width":0,"height":600}})",
       app::Origin::Local,
       false,
       "invalid args for plugin:window|set_size: `width` must be a whole number from 1 to 16384",
       {}},
      {R"({"command":"plugin:window|set_size","args":{"width":480}})",
       app::Origin::Local,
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
  EXPECT_EQ(failure_text(R"("say \"hi\"")"), "say \"hi\"");
  EXPECT_EQ(failure_text("{\"a\":1}"), "{\"a\":1}");
}

}  // namespace
}  // namespace sorvanelle::shell
