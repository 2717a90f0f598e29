// The real sorvanelle.exe under Wine, with the stand-in web-view library
// beside it (tests/stand_ins/webview): the page's calls go in through the
// bound function as the page would make them, the answers come back through
// webview_return, and the tray and the end of the session are driven by the
// messages Windows would send. The stand-in core, the recording fakes of the
// system's programs and this prefix's own registry stand behind it. The
// wrapper (cmake/wine-run-gui.sh) gives these tests an X server and a Wine
// prefix of their own.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/registry.h"
#include "platform/win32/wide_text.h"
#include "runtime/system_proxy.h"
#include "support/fake_tools.h"
#include "support/test_paths.h"

namespace sorvanelle {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using namespace std::chrono_literals;

constexpr const char* kLink = "trojan://pw@127.0.0.1:9?sni=host.test";
constexpr UINT kTrayCallback = WM_APP + 1;
constexpr WPARAM kToggleItem = 2;
constexpr WPARAM kExitItem = 3;

fs::path build_path(const char* utf8) {
  return fs::path(std::u8string(reinterpret_cast<const char8_t*>(utf8)));
}

std::vector<Json> read_lines(const fs::path& file) {
  std::vector<Json> lines;
  std::ifstream in(file, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    // The last line may still be being written.
    Json parsed = Json::parse(line, nullptr, false);
    if (!parsed.is_discarded()) lines.push_back(std::move(parsed));
  }
  return lines;
}

// The user's own proxy settings, as the e2e tests of the runtime use them.
struct UserProxy {
  std::optional<std::uint32_t> enable;
  std::optional<std::string> server;
  std::optional<std::string> auto_config;
  std::optional<std::string> override_list;
  bool operator==(const UserProxy&) const = default;
};

UserProxy read_user_proxy() {
  UserProxy proxy;
  auto registry = platform::make_system_registry();
  auto key = registry->open_key(platform::RegistryRoot::CurrentUser, proxy_settings_key_path(),
                                platform::RegistryAccess::Read);
  if (!key) return proxy;
  if (auto v = (*key)->read_dword("ProxyEnable")) proxy.enable = *v;
  if (auto v = (*key)->read_text("ProxyServer")) proxy.server = *v;
  if (auto v = (*key)->read_text("AutoConfigURL")) proxy.auto_config = *v;
  if (auto v = (*key)->read_text("ProxyOverride")) proxy.override_list = *v;
  return proxy;
}

void seed_user_proxy() {
  auto registry = platform::make_system_registry();
  auto key = registry->create_key(platform::RegistryRoot::CurrentUser, proxy_settings_key_path());
  ASSERT_TRUE(key);
  ASSERT_TRUE((*key)->write_dword("ProxyEnable", 0));
  ASSERT_TRUE((*key)->write_text("ProxyServer", "corp.test:3128"));
  ASSERT_TRUE((*key)->write_text("AutoConfigURL", "http://wpad.test/proxy.pac"));
  (void)(*key)->delete_value("ProxyOverride");
}

bool is_windows_default(const test::FirewallState& state) {
  const test::FirewallState windows = test::FirewallState::windows_default();
  return state.profiles == windows.profiles && state.rules == windows.rules;
}

bool process_ended(std::uint32_t pid) {
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (process == nullptr) return true;
  const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
  CloseHandle(process);
  return ended;
}

struct Answer {
  int status = -1;
  std::string text;  // the string webview_return carried
};

class DesktopProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    program_dir = root.path() / "program";
    view_dir = root.path() / "view";
    app_data = root.path() / "appdata";
    fs::create_directories(program_dir / "bin");
    fs::create_directories(view_dir);
    std::error_code ec;
    // The program is large: a link where the file system has them.
    fs::create_hard_link(build_path(SORVANELLE_DESKTOP_PATH), program_dir / "sorvanelle.exe", ec);
    if (ec) fs::copy_file(build_path(SORVANELLE_DESKTOP_PATH), program_dir / "sorvanelle.exe");
    fs::copy_file(test::stand_in_core_path(), program_dir / "bin" / "mihomo.exe");
    seed_user_proxy();
    user_proxy = read_user_proxy();
  }

  void TearDown() override {
    if (process != nullptr) {
      if (WaitForSingleObject(process, 0) != WAIT_OBJECT_0) TerminateProcess(process, 99);
      CloseHandle(process);
    }
    if (core_pid != 0 && !process_ended(core_pid)) {
      HANDLE core = OpenProcess(PROCESS_TERMINATE, FALSE, core_pid);
      if (core != nullptr) {
        TerminateProcess(core, 99);
        CloseHandle(core);
      }
    }
  }

  void use_library(const fs::path& library) {
    fs::copy_file(library, program_dir / "libwebview.dll", fs::copy_options::overwrite_existing);
  }

  void start(std::wstring arguments = L"") {
    auto set = [](const wchar_t* name, const fs::path& value) {
      SetEnvironmentVariableW(name, value.wstring().c_str());
    };
    set(L"SORVANELLE_WEBVIEW_STAND_IN_DIR", view_dir);
    set(L"SORVANELLE_TEST_REPORT", root.path() / "report.jsonl");
    set(L"SORVANELLE_TEST_APP_DATA", app_data);
    set(L"SORVANELLE_TEST_TOOLS", tools.folder());
    set(L"SORVANELLE_TEST_MESSAGE_FILE", root.path() / "message.txt");
    set(L"SORVANELLE_TEST_PROXY_NOTICES", root.path() / "proxy-notices.jsonl");
    const fs::path exe = program_dir / "sorvanelle.exe";
    std::wstring command = L"\"" + exe.wstring() + L"\"" + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    ASSERT_TRUE(CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               root.path().c_str(), &startup, &info))
        << GetLastError();
    CloseHandle(info.hThread);
    process = info.hProcess;
  }

  std::optional<DWORD> wait_for_exit(std::chrono::milliseconds bound = 30s) {
    if (WaitForSingleObject(process, static_cast<DWORD>(bound.count())) != WAIT_OBJECT_0) {
      return std::nullopt;
    }
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    return code;
  }

  std::vector<Json> webview_records() const {
    return read_lines(view_dir / "webview-record.jsonl");
  }
  std::vector<Json> shell_records() const { return read_lines(root.path() / "report.jsonl"); }

  // Waits until `found` holds for one of the records; that record.
  std::optional<Json> wait_for(const std::function<std::vector<Json>()>& records,
                               const std::function<bool(const Json&)>& found,
                               std::chrono::milliseconds bound = 20s) {
    const auto until = std::chrono::steady_clock::now() + bound;
    do {
      for (const Json& record : records()) {
        if (found(record)) return record;
      }
      std::this_thread::sleep_for(50ms);
    } while (std::chrono::steady_clock::now() < until);
    return std::nullopt;
  }

  std::optional<Json> wait_for_shell_event(const std::string& event) {
    return wait_for([this] { return shell_records(); },
                    [&](const Json& r) { return r.value("event", "") == event; });
  }

  // The document token the program wrote into the page it handed over.
  std::string page_token() {
    auto html = wait_for([this] { return webview_records(); },
                         [](const Json& r) { return r.value("call", "") == "set_html"; });
    if (!html) return "";
    std::smatch match;
    const std::string text = (*html)["html"];
    static const std::regex marker(R"re(name="sorvanelle-document" content="([0-9a-f]+)")re");
    return std::regex_search(text, match, marker) ? match[1].str() : "";
  }

  // A call of the bound function as the page's channel makes it:
  // [token, message text]; the answer webview_return gave it.
  Answer call(const Json& message, std::optional<std::string> token = std::nullopt) {
    const std::string id = "call-" + std::to_string(++calls_made);
    const std::string request = Json::array({token ? *token : page_token(), message.dump()}).dump();
    {
      std::ofstream out(view_dir / "calls" / (id + ".tmp"), std::ios::binary);
      out << request;
    }
    fs::rename(view_dir / "calls" / (id + ".tmp"), view_dir / "calls" / (id + ".json"));
    auto returned = wait_for(
        [this] { return webview_records(); },
        [&](const Json& r) { return r.value("call", "") == "return" && r.value("id", "") == id; });
    if (!returned) return {};
    Answer answer;
    answer.status = (*returned)["status"];
    // The result is JSON: the text the page's promise settles with.
    answer.text = Json::parse(std::string((*returned)["result"])).get<std::string>();
    return answer;
  }

  HWND window_of(const wchar_t* window_class) {
    HWND found = nullptr;
    const auto until = std::chrono::steady_clock::now() + 10s;
    while ((found = FindWindowW(window_class, nullptr)) == nullptr &&
           std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(50ms);
    }
    return found;
  }

  // Connected in PROXY mode with the kill switch on: the system proxy
  // switched, the firewall policy applied, the core running.
  void connect() {
    ASSERT_EQ(call({{"command", "save_settings"},
                    {"args", {{"settings", {{"killSwitch", true}, {"autostart", false}}}}}})
                  .status,
              0);
    const Answer prepared = call(
        {{"command", "prepare_core_config"},
         {"args",
          {{"request",
            {{"mode", "proxy"}, {"hostId", "nl-1"}, {"hostName", "NL"}, {"rawConfig", kLink}}}}}});
    ASSERT_EQ(prepared.status, 0) << prepared.text;
    // The stand-in core binds the fixed ports; on a machine shared with other
    // checkouts they may be busy for a moment, and the core then exits at once.
    Answer started;
    for (int attempt = 0; attempt < 5; ++attempt) {
      started = call({{"command", "start_core"},
                      {"args", {{"request", {{"mode", "proxy"}, {"hostId", "nl-1"}}}}}});
      if (started.status == 0 || started.text.find("exited immediately") == std::string::npos)
        break;
      std::this_thread::sleep_for(2s);
    }
    ASSERT_EQ(started.status, 0) << started.text;
    const Json status = Json::parse(started.text);
    ASSERT_TRUE(status["pid"].is_number()) << started.text;
    core_pid = status["pid"];
    EXPECT_EQ(read_user_proxy().server, std::optional<std::string>("127.0.0.1:20809"));
    EXPECT_FALSE(read_lines(root.path() / "proxy-notices.jsonl").empty());
    EXPECT_FALSE(is_windows_default(tools.firewall()));
  }

  void expect_everything_put_back() {
    EXPECT_EQ(read_user_proxy(), user_proxy);
    EXPECT_TRUE(is_windows_default(tools.firewall()));
    EXPECT_TRUE(process_ended(core_pid)) << core_pid;
  }

  test::ScratchDir root{"desktop-program"};
  test::FakeTools tools;
  fs::path program_dir;
  fs::path view_dir;
  fs::path app_data;
  UserProxy user_proxy;
  HANDLE process = nullptr;
  std::uint32_t core_pid = 0;
  int calls_made = 0;
};

TEST_F(DesktopProgram, StartsHiddenAndServesOnlyOurPage) {
  use_library(build_path(SORVANELLE_WEBVIEW_STAND_IN_PATH));
  start();
  ASSERT_TRUE(wait_for_shell_event("setup-done"));
  const auto created = wait_for_shell_event("window-created");
  ASSERT_TRUE(created);
  EXPECT_EQ((*created)["visible"], false);
  HWND window = window_of(L"SorvanelleVPNWindow");
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(IsWindowVisible(window));
  // Frameless and not resizable.
  const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
  EXPECT_EQ(style & (WS_CAPTION | WS_THICKFRAME), 0);

  // The page: one document, its policy as a meta element admitting the
  // inline script by its nonce, handed over once; the binding and then the
  // init script that takes it away.
  const std::vector<Json> records = webview_records();
  std::vector<std::string> order;
  std::string html;
  std::string init;
  for (const Json& r : records) {
    order.push_back(r["call"]);
    if (r["call"] == "set_html") html = r["html"];
    if (r["call"] == "init") init = r["script"];
  }
  const std::vector<std::string> expected_start = {"create", "bind", "init", "set_html"};
  ASSERT_GE(order.size(), expected_start.size());
  EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 4), expected_start);
  EXPECT_NE(html.find("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'self'"),
            std::string::npos);
  std::smatch nonce;
  ASSERT_TRUE(std::regex_search(html, nonce, std::regex("script-src 'self' 'nonce-([0-9a-f]+)'")))
      << html.substr(0, 600);
  EXPECT_NE(html.find("<script type=\"module\" nonce=\"" + nonce[1].str() + "\">"),
            std::string::npos);
  EXPECT_EQ(html.find(" src=\""), std::string::npos);
  EXPECT_NE(init.find("__sorvanelle_call"), std::string::npos);
  EXPECT_NE(init.find(page_token()), std::string::npos);

  // The page's show call shows the window.
  const Answer shown = call({{"command", "plugin:window|show"}});
  EXPECT_EQ(shown.status, 0);
  EXPECT_EQ(shown.text, "null");
  EXPECT_TRUE(IsWindowVisible(window));

  struct Case {
    Json message;
    std::optional<std::string> token;
    int status;
    std::string text;
  };
  const Case cases[] = {
      {{{"command", "is_autostart_launch"}}, std::nullopt, 0, "false"},
      {{{"command", "plugin:app|name"}}, std::nullopt, 0, "\"SorvanelleVPN\""},
      {{{"command", "plugin:window|hide"}},
       std::nullopt,
       1,
       "plugin:window|hide is not allowed for this page"},
      {{{"command", "plugin:updater|check"}},
       std::nullopt,
       1,
       "plugin:updater|check is not available in this program"},
      // A document that is not ours does not know the token.
      {{{"command", "is_autostart_launch"}},
       "not-the-token",
       1,
       "is_autostart_launch is not allowed for this page"},
      {{{"command", "plugin:window|show"}},
       "",
       1,
       "plugin:window|show is not allowed for this page"},
      // The dispatcher's own failure reaches the page as its text.
      {{{"command", "no_such_command"}}, std::nullopt, 1, "Command no_such_command not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message.dump());
    const Answer answer = call(c.message, c.token);
    EXPECT_EQ(answer.status, c.status);
    EXPECT_EQ(answer.text, c.text);
  }

  // The tray's toggle reaches the page as the event.
  HWND tray = window_of(L"SorvanelleVPNTray");
  ASSERT_NE(tray, nullptr);
  PostMessageW(tray, WM_COMMAND, kToggleItem, 0);
  EXPECT_TRUE(wait_for([this] { return webview_records(); },
                       [](const Json& r) {
                         return r.value("call", "") == "eval" &&
                                r.value("script", "").find("\"tray-connect-toggle\"") !=
                                    std::string::npos;
                       }));

  EXPECT_EQ(call({{"command", "plugin:window|close"}}).status, 0);
  EXPECT_EQ(wait_for_exit(), std::optional<DWORD>(0));
  EXPECT_FALSE(IsWindow(window));
}

enum class Ending { CloseWindow, TrayExit, SessionEnd };

class EveryEnding : public DesktopProgram, public ::testing::WithParamInterface<Ending> {};

TEST_P(EveryEnding, PutsTheProxyBackRemovesThePolicyAndEndsTheCore) {
  use_library(build_path(SORVANELLE_WEBVIEW_STAND_IN_PATH));
  start();
  ASSERT_TRUE(wait_for_shell_event("setup-done"));
  HWND tray = window_of(L"SorvanelleVPNTray");
  ASSERT_NE(tray, nullptr);
  // A left click on the icon shows the window.
  PostMessageW(tray, kTrayCallback, 1, WM_LBUTTONUP);
  ASSERT_TRUE(wait_for_shell_event("window-shown"));
  connect();
  if (HasFatalFailure()) return;

  switch (GetParam()) {
    case Ending::CloseWindow:
      EXPECT_EQ(call({{"command", "plugin:window|close"}}).status, 0);
      break;
    case Ending::TrayExit:
      PostMessageW(tray, WM_COMMAND, kExitItem, 0);
      break;
    case Ending::SessionEnd: {
      DWORD_PTR allowed = 0;
      ASSERT_NE(SendMessageTimeoutW(tray, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_BLOCK,
                                    30000, &allowed),
                0);
      EXPECT_EQ(allowed, static_cast<DWORD_PTR>(TRUE));
      // Windows may end the process as soon as WM_ENDSESSION returns: all is
      // back already.
      SendMessageTimeoutW(tray, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_BLOCK, 30000, nullptr);
      expect_everything_put_back();
      break;
    }
  }
  EXPECT_EQ(wait_for_exit(), std::optional<DWORD>(0));
  expect_everything_put_back();
}

INSTANTIATE_TEST_SUITE_P(Ways, EveryEnding,
                         ::testing::Values(Ending::CloseWindow, Ending::TrayExit,
                                           Ending::SessionEnd),
                         [](const auto& info) {
                           switch (info.param) {
                             case Ending::CloseWindow:
                               return "CloseWindow";
                             case Ending::TrayExit:
                               return "TrayExit";
                             case Ending::SessionEnd:
                               return "SessionEnd";
                           }
                           return "";
                         });

// Without a web view the program tells the user what to install and ends
// before it touches anything: no data folder, no system program run, the
// proxy as it was.
TEST_F(DesktopProgram, WithoutTheWebViewItSaysWhatToInstallAndChangesNothing) {
  struct Case {
    const char* name;
    std::optional<fs::path> library;
    DWORD status;
    const char* message;
  };
#ifdef SORVANELLE_REAL_WEBVIEW_PATH
  const std::optional<fs::path> real = build_path(SORVANELLE_REAL_WEBVIEW_PATH);
#else
  const std::optional<fs::path> real;
  std::cout << "the real libwebview.dll is not installed: only the missing-library case runs\n";
#endif
  std::vector<Case> cases = {{"no library", std::nullopt, 2, "libwebview.dll"}};
  // The real library under Wine: there is no WebView2 Runtime here.
  if (real) cases.push_back({"no WebView2 Runtime", real, 3, "WebView2 Runtime"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(program_dir / "libwebview.dll");
    fs::remove(root.path() / "message.txt");
    if (c.library) use_library(*c.library);
    start();
    EXPECT_EQ(wait_for_exit(), std::optional<DWORD>(c.status));
    CloseHandle(process);
    process = nullptr;
    std::ifstream in(root.path() / "message.txt", std::ios::binary);
    std::stringstream message;
    message << in.rdbuf();
    EXPECT_NE(message.str().find(c.message), std::string::npos) << message.str();
    EXPECT_FALSE(fs::exists(app_data));
    EXPECT_TRUE(tools.calls().empty());
    EXPECT_EQ(read_user_proxy(), user_proxy);
  }
}

}  // namespace
}  // namespace sorvanelle
