// A stand-in of the web-view library: the same C interface, no web view. It
// records what the program hands it and lets a test call the bound function
// (see README.md).

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using BindCallback = void (*)(const char* id, const char* request, void* argument);
using DispatchCallback = void (*)(void* webview, void* argument);

constexpr UINT kDispatchMessage = WM_APP + 7;
constexpr UINT_PTR kPollTimer = 1;

struct VersionInfo {
  unsigned major;
  unsigned minor;
  unsigned patch;
  char number[32];
  char pre_release[48];
  char build_metadata[48];
};
const VersionInfo kVersion{0, 12, 0, "0.12.0", "", ""};

struct Binding {
  std::string name;
  BindCallback callback;
  void* argument;
};

struct StandIn {
  fs::path folder;
  HWND host = nullptr;
  HWND messages = nullptr;
  HWND widget = nullptr;
  std::vector<Binding> bindings;
  std::mutex record_lock;
};

struct DispatchJob {
  DispatchCallback callback;
  void* argument;
};

std::optional<fs::path> stand_in_folder() {
  wchar_t buffer[4096];
  const DWORD length = GetEnvironmentVariableW(L"SORVANELLE_WEBVIEW_STAND_IN_DIR", buffer, 4096);
  if (length == 0 || length >= 4096) return std::nullopt;
  return fs::path(std::wstring(buffer, length));
}

void record(StandIn* view, Json entry) {
  std::lock_guard<std::mutex> guard(view->record_lock);
  std::ofstream out(view->folder / "webview-record.jsonl", std::ios::app | std::ios::binary);
  out << entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

std::string text(const char* value) {
  return value != nullptr ? value : "";
}

// The calls a test left for the bound function, oldest name first.
void take_calls(StandIn* view) {
  std::error_code ec;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(view->folder / "calls", ec)) {
    if (entry.path().extension() == ".json") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    std::string request;
    {
      std::ifstream in(file, std::ios::binary);
      if (!in) continue;
      std::ostringstream bytes;
      bytes << in.rdbuf();
      request = bytes.str();
    }
    // A file still being written is taken on a later round: the test writes
    // it under another name and renames it.
    if (!fs::remove(file, ec)) continue;
    const std::string id = file.stem().string();
    record(view, {{"call", "invoke"}, {"id", id}});
    for (const Binding& binding : view->bindings) {
      binding.callback(id.c_str(), request.c_str(), binding.argument);
    }
    if (view->bindings.empty()) record(view, {{"call", "invoke-unbound"}, {"id", id}});
  }
}

LRESULT CALLBACK message_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* view = reinterpret_cast<StandIn*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (message == kDispatchMessage) {
    auto* job = reinterpret_cast<DispatchJob*>(lparam);
    job->callback(view, job->argument);
    delete job;
    return 0;
  }
  if (message == WM_TIMER && wparam == kPollTimer && view != nullptr) {
    take_calls(view);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace

extern "C" {

__declspec(dllexport) void* webview_create(int debug, void* window) {
  const std::optional<fs::path> folder = stand_in_folder();
  if (!folder) return nullptr;
  auto* view = new StandIn();
  view->folder = *folder;
  fs::create_directories(view->folder / "calls");
  view->host = window != nullptr ? *static_cast<HWND*>(window) : nullptr;
  WNDCLASSW message_class{};
  message_class.lpfnWndProc = message_procedure;
  message_class.hInstance = GetModuleHandleW(nullptr);
  message_class.lpszClassName = L"StandInWebviewMessages";
  RegisterClassW(&message_class);
  view->messages = CreateWindowExW(0, L"StandInWebviewMessages", L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                   nullptr, message_class.hInstance, nullptr);
  SetWindowLongPtrW(view->messages, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(view));
  // Where the real library puts the browser: a child filling the host.
  if (view->host != nullptr) {
    view->widget = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 1, 1, view->host,
                                   nullptr, message_class.hInstance, nullptr);
  }
  SetTimer(view->messages, kPollTimer, 20, nullptr);
  RECT client{};
  if (view->host != nullptr) GetClientRect(view->host, &client);
  record(view, {{"call", "create"},
                {"debug", debug},
                {"embedded", view->host != nullptr},
                {"host_visible", view->host != nullptr && IsWindowVisible(view->host) != FALSE},
                {"host_width", client.right - client.left},
                {"host_height", client.bottom - client.top}});
  return view;
}

__declspec(dllexport) int webview_destroy(void* w) {
  record(static_cast<StandIn*>(w), {{"call", "destroy"}});
  return 0;
}

__declspec(dllexport) int webview_run(void* w) {
  auto* view = static_cast<StandIn*>(w);
  record(view, {{"call", "run"}});
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  record(view, {{"call", "run-ended"}});
  return 0;
}

__declspec(dllexport) int webview_terminate(void* w) {
  auto* view = static_cast<StandIn*>(w);
  record(view, {{"call", "terminate"}});
  auto* job = new DispatchJob{[](void*, void*) { PostQuitMessage(0); }, nullptr};
  PostMessageW(view->messages, kDispatchMessage, 0, reinterpret_cast<LPARAM>(job));
  return 0;
}

__declspec(dllexport) int webview_dispatch(void* w, DispatchCallback callback, void* argument) {
  auto* view = static_cast<StandIn*>(w);
  auto* job = new DispatchJob{callback, argument};
  PostMessageW(view->messages, kDispatchMessage, 0, reinterpret_cast<LPARAM>(job));
  return 0;
}

__declspec(dllexport) void* webview_get_window(void* w) {
  return static_cast<StandIn*>(w)->host;
}

__declspec(dllexport) void* webview_get_native_handle(void* w, int) {
  return static_cast<StandIn*>(w)->widget;
}

__declspec(dllexport) int webview_set_title(void* w, const char* title) {
  record(static_cast<StandIn*>(w), {{"call", "set_title"}, {"title", text(title)}});
  return 0;
}

__declspec(dllexport) int webview_set_size(void* w, int width, int height, int hint) {
  record(static_cast<StandIn*>(w),
         {{"call", "set_size"}, {"width", width}, {"height", height}, {"hint", hint}});
  return 0;
}

__declspec(dllexport) int webview_navigate(void* w, const char* url) {
  record(static_cast<StandIn*>(w), {{"call", "navigate"}, {"url", text(url)}});
  return 0;
}

__declspec(dllexport) int webview_set_html(void* w, const char* html) {
  record(static_cast<StandIn*>(w), {{"call", "set_html"}, {"html", text(html)}});
  return 0;
}

__declspec(dllexport) int webview_init(void* w, const char* script) {
  record(static_cast<StandIn*>(w), {{"call", "init"}, {"script", text(script)}});
  return 0;
}

__declspec(dllexport) int webview_eval(void* w, const char* script) {
  record(static_cast<StandIn*>(w), {{"call", "eval"}, {"script", text(script)}});
  return 0;
}

__declspec(dllexport) int webview_bind(void* w, const char* name, BindCallback callback,
                                       void* argument) {
  auto* view = static_cast<StandIn*>(w);
  view->bindings.push_back({text(name), callback, argument});
  record(view, {{"call", "bind"}, {"name", text(name)}});
  return 0;
}

__declspec(dllexport) int webview_unbind(void* w, const char* name) {
  auto* view = static_cast<StandIn*>(w);
  std::erase_if(view->bindings, [&](const Binding& b) { return b.name == text(name); });
  record(view, {{"call", "unbind"}, {"name", text(name)}});
  return 0;
}

__declspec(dllexport) int webview_return(void* w, const char* id, int status, const char* result) {
  record(static_cast<StandIn*>(w),
         {{"call", "return"}, {"id", text(id)}, {"status", status}, {"result", text(result)}});
  return 0;
}

__declspec(dllexport) const VersionInfo* webview_version() {
  return &kVersion;
}

}  // extern "C"
