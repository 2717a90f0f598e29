#pragma once
// The web-view library (libwebview.dll), loaded at run time from the
// program's own folder and nowhere else. Its C interface is declared here
// from what the library documents: opaque handles, UTF-8 texts, integer
// error codes with 0 for success.

#include <filesystem>
#include <string>

#include "base/result.h"

namespace sorvanelle::shell::win32 {

using WebviewHandle = void*;
using BindCallback = void (*)(const char* id, const char* request, void* argument);
using DispatchCallback = void (*)(WebviewHandle webview, void* argument);

struct WebviewVersion {
  unsigned major = 0;
  unsigned minor = 0;
  unsigned patch = 0;
};

// The entry points, each looked up by name.
struct WebviewApi {
  WebviewHandle (*create)(int debug, void* window) = nullptr;
  int (*destroy)(WebviewHandle) = nullptr;
  int (*run)(WebviewHandle) = nullptr;
  int (*terminate)(WebviewHandle) = nullptr;
  int (*dispatch)(WebviewHandle, DispatchCallback, void*) = nullptr;
  void* (*get_window)(WebviewHandle) = nullptr;
  int (*set_size)(WebviewHandle, int width, int height, int hint) = nullptr;
  int (*set_html)(WebviewHandle, const char* html) = nullptr;
  int (*init)(WebviewHandle, const char* script) = nullptr;
  int (*eval)(WebviewHandle, const char* script) = nullptr;
  int (*bind)(WebviewHandle, const char* name, BindCallback, void* argument) = nullptr;
  int (*unbind)(WebviewHandle, const char* name) = nullptr;
  int (*return_result)(WebviewHandle, const char* id, int status, const char* result) = nullptr;
  WebviewVersion version;
};

inline constexpr int kSizeHintFixed = 3;

// The library's file name beside the program.
inline constexpr const wchar_t* kWebviewLibraryName = L"libwebview.dll";

// Loads the library from `folder` (the program's folder): by full path, with
// its own dependencies looked up in that folder and the system folder only,
// every entry point found, and a version this program was written for. The
// error says what is missing. The library stays loaded for the process.
Result<WebviewApi, std::string> load_webview_library(const std::filesystem::path& folder);

}  // namespace sorvanelle::shell::win32
