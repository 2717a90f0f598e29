/*
 * Loads the web-view DLL and turns its exports into a table of typed function pointers. A load
 * goes through three gates in order: the DLL itself, the full set of entry points, then the
 * version, which can be asked for only once its own entry point is known. A failure at a later
 * gate unloads the DLL again, so the caller gets either a complete table or an error text.
 */
#include "shell/win32/webview_library.h"

#include <windows.h>

#include "platform/win32/system_error_text.h"
#include "platform/win32/wide_text.h"

namespace sorvanelle::shell::win32 {
namespace {

// The version record webview_version() answers: the numbers, then texts we
// do not read.
struct VersionInfo {
  unsigned major;
  unsigned minor;
  unsigned patch;
  char number[32];
  char pre_release[48];
  char build_metadata[48];
};

// Leaves `out` untouched on failure and adds the name to `missing`, so that one error can list
// several absent exports, as in "webview_run, webview_bind". GetProcAddress knows nothing of
// signatures: the type of `out` has to match the export.
template <typename Function>
bool look_up(HMODULE library, const char* name, Function& out, std::string& missing) {
  FARPROC found = GetProcAddress(library, name);
  if (found == nullptr) {
    if (!missing.empty()) missing += ", ";
    missing += name;
    return false;
  }
  out = reinterpret_cast<Function>(reinterpret_cast<void*>(found));
  return true;
}

}  // namespace

Result<WebviewApi, std::string> load_webview_library(const std::filesystem::path& folder) {
  const std::filesystem::path file = folder / kWebviewLibraryName;
  // The full path, and for what the library itself imports (the Visual C++
  // runtime) its own folder and System32: never the working folder or PATH.
  HMODULE library = LoadLibraryExW(file.c_str(), nullptr,
                                   LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (library == nullptr) {
    // Read at once, since the calls that build the text may overwrite the thread's last error.
    const DWORD code = GetLastError();
    return fail("cannot load " + platform::win32::from_wide(file.wstring()) + ": " +
                platform::win32::system_error_text(code));
  }
  WebviewApi api;
  std::string missing;
  const VersionInfo* (*version)() = nullptr;
  look_up(library, "webview_create", api.create, missing);
  look_up(library, "webview_destroy", api.destroy, missing);
  look_up(library, "webview_run", api.run, missing);
  look_up(library, "webview_terminate", api.terminate, missing);
  look_up(library, "webview_dispatch", api.dispatch, missing);
  look_up(library, "webview_get_window", api.get_window, missing);
  look_up(library, "webview_set_size", api.set_size, missing);
  look_up(library, "webview_set_html", api.set_html, missing);
  look_up(library, "webview_init", api.init, missing);
  look_up(library, "webview_eval", api.eval, missing);
  look_up(library, "webview_bind", api.bind, missing);
  look_up(library, "webview_unbind", api.unbind, missing);
  look_up(library, "webview_return", api.return_result, missing);
  look_up(library, "webview_version", version, missing);
  if (!missing.empty()) {
    FreeLibrary(library);
    return fail("the web-view library lacks " + missing);
  }
  const VersionInfo* info = version();
  // The patch number is free: 0.12.3 passes, 0.13.0 and 1.12.0 do not.
  if (info == nullptr || info->major != 0 || info->minor != 12) {
    const std::string found = info == nullptr ? std::string("none")
                                              : std::to_string(info->major) + "." +
                                                    std::to_string(info->minor) + "." +
                                                    std::to_string(info->patch);
    // The text above is made before this call, because `info` points to the library's own data.
    FreeLibrary(library);
    return fail("the web-view library is version " + found + ", this program needs 0.12");
  }
  api.version = {info->major, info->minor, info->patch};
  return api;
}

}  // namespace sorvanelle::shell::win32
