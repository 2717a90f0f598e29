// Test builds only (see automation.h); CMake leaves this file out of release
// builds, and the assertion below keeps it out.
#include "shell/automation.h"

#include <webkit2/webkit2.h>

#include <array>
#include <charconv>
#include <cstdint>
#include <string_view>

#include "build_settings.h"

static_assert(sorvanelle::build::kTestBuild, "driving the window from outside is for test builds");

namespace sorvanelle::shell::automation {
namespace {

struct Session {
  Driven driven;
  // Cleared by GObject when the view is finalised.
  WebKitWebView* view = nullptr;
};

// "1.1.9" -> {1, 1, 9}; a part that is missing or not a number counts as 0.
std::array<std::uint64_t, 3> version_parts(std::string_view text) {
  std::array<std::uint64_t, 3> parts{};
  for (std::uint64_t& part : parts) {
    const std::size_t dot = text.find('.');
    const std::string_view piece = text.substr(0, dot);
    std::from_chars(piece.data(), piece.data() + piece.size(), part);
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  return parts;
}

// The program has one window: every session drives it rather than a new one.
WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
  return static_cast<Session*>(data)->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* state = static_cast<Session*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, state->driven.application_name.c_str());
  const auto [major, minor, micro] = version_parts(state->driven.application_version);
  webkit_application_info_set_version(info, major, minor, micro);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), state);
}

// A session that ends, or closes its browsing context, closes the view.
void on_view_close(WebKitWebView*, gpointer data) {
  auto* state = static_cast<Session*>(data);
  if (state->driven.close_window) state->driven.close_window();
}

}  // namespace

void allow(Driven driven) {
  WebKitWebContext* context = reinterpret_cast<WebKitWebContext*>(driven.context);
  auto* state = new Session{std::move(driven), nullptr};
  state->view = reinterpret_cast<WebKitWebView*>(state->driven.view);
  g_object_add_weak_pointer(G_OBJECT(state->view), reinterpret_cast<gpointer*>(&state->view));
  g_object_set_data_full(G_OBJECT(context), "sorvanelle-automation", state, [](gpointer data) {
    auto* session = static_cast<Session*>(data);
    if (session->view != nullptr) {
      g_object_remove_weak_pointer(G_OBJECT(session->view),
                                   reinterpret_cast<gpointer*>(&session->view));
    }
    delete session;
  });
  webkit_web_context_set_automation_allowed(context, TRUE);
  g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), state);
  g_signal_connect(state->view, "close", G_CALLBACK(on_view_close), state);
}

}  // namespace sorvanelle::shell::automation
