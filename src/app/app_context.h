#pragma once
// The fixed description of the application that the shell is built from:
// identity, the one window, the page's content security policy, the embedded
// page files, the updater settings and the page's grant of shell operations.
// Everything here is decided at build time; nothing changes it at run time.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/page_permissions.h"

namespace sorvanelle::app {

struct AppIdentity {
  std::string product_name;
  std::string version;
  int version_major = 0;
  int version_minor = 0;
  int version_patch = 0;
  // Names the per-user application data folder; never shown.
  std::string identifier;
  std::string description;
};

// Member defaults are the shell's defaults, so a window states only where it
// differs. Position, minimum and maximum size, theme and the web view's
// browser overrides have no field: they always stay with the shell.
struct WindowConfig {
  std::string label = "main";
  std::string title;  // empty: the shell's generic title
  std::string url = "index.html";
  int width = 800;
  int height = 600;
  bool create = true;
  bool center = false;
  bool resizable = true;
  bool visible = true;
  bool decorations = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool fullscreen = false;
  bool maximized = false;
  bool transparent = false;
  bool always_on_top = false;
  bool always_on_bottom = false;
  bool skip_taskbar = false;
  bool content_protected = false;
  bool focus = true;
  bool focusable = true;
  bool shadow = true;
  bool drag_drop_enabled = true;
  bool incognito = false;
  bool zoom_hotkeys_enabled = false;
  bool browser_extensions_enabled = false;
  bool javascript_disabled = false;
  bool allow_link_preview = true;
  // The page's origin is the shell's app origin in its plain-http form.
  bool use_https_scheme = false;
};

// A page file stored inside the executable. The bytes come with the desktop
// app; the table here fixes which paths exist and how they are served.
struct EmbeddedFile {
  std::string path;
  std::string content_type;
};

struct AppContext {
  AppIdentity identity;
  WindowConfig window;  // the only window the shell creates at start
  std::string content_security_policy;
  std::vector<EmbeddedFile> embedded_files;
  // Development builds load the page from here instead of the embedded files.
  std::string development_url;
  // Handed to the shell's updater as its "updater" settings.
  nlohmann::ordered_json updater;
  PagePermissions page_permissions;
};

// Assembles constant values only: no side effects, no failure.
AppContext build_app_context();

// build_app_context on a thread of its own with an 8 MiB stack, as the run
// step of both desktop programs does it. A context that cannot be built ends
// the process with status 101 and the reason on standard error.
AppContext build_app_context_on_own_thread();

// Empty when `path` (as requested, e.g. "/index.html") is not an embedded file.
std::optional<EmbeddedFile> find_embedded_file(const AppContext& context, std::string_view path);

}  // namespace sorvanelle::app
