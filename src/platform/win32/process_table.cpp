#include "platform/process_table.h"

#include <windows.h>
// Needs the types of windows.h.
#include <psapi.h>

#include <optional>
#include <vector>

#include "platform/win32/system_error_text.h"
#include "platform/win32/wide_text.h"

namespace sorvanelle::platform {
namespace {

struct ProcessHandle {
  HANDLE handle = nullptr;
  ~ProcessHandle() {
    if (handle != nullptr) CloseHandle(handle);
  }
};

// The longest path the system can hand back, in UTF-16 units.
constexpr DWORD kLongestPath = 32768;

Result<std::string, std::string> read_image_path(std::uint32_t pid) {
  // Limited information is all a protected or other user's process grants,
  // and all this needs.
  ProcessHandle process{OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid)};
  if (process.handle == nullptr) return fail(win32::system_error_text(GetLastError()));

  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = static_cast<DWORD>(buffer.size());
    if (QueryFullProcessImageNameW(process.handle, 0, buffer.data(), &length)) {
      buffer.resize(length);
      break;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_INSUFFICIENT_BUFFER || buffer.size() >= kLongestPath) {
      return fail(win32::system_error_text(error));
    }
    buffer.resize(buffer.size() * 2);
  }
  // The path is compared with the path of our own core program: a lossy
  // conversion could make a different program's path equal to it.
  std::optional<std::string> text = win32::from_wide_exact(buffer);
  if (!text) return fail(win32::system_error_text(ERROR_NO_UNICODE_TRANSLATION));
  return std::move(*text);
}

// EnumProcesses cannot say how many ids there are: a full buffer may have cut
// the list short, so it is retried larger until some room is left.
Result<std::vector<DWORD>, std::string> process_ids() {
  std::vector<DWORD> ids(1024);
  for (;;) {
    DWORD bytes = 0;
    const auto capacity = static_cast<DWORD>(ids.size() * sizeof(DWORD));
    if (!EnumProcesses(ids.data(), capacity, &bytes)) {
      return fail(win32::system_error_text(GetLastError()));
    }
    if (bytes < capacity) {
      ids.resize(bytes / sizeof(DWORD));
      return ids;
    }
    ids.resize(ids.size() * 2);
  }
}

class Win32ProcessTable final : public ProcessTable {
 public:
  std::vector<ProcessEntry> list() override {
    std::vector<ProcessEntry> entries;
    auto ids = process_ids();
    if (!ids) return entries;
    for (const DWORD pid : *ids) {
      // Processes that ended meanwhile, or that we may not open, are left out.
      auto path = read_image_path(pid);
      if (path) entries.push_back({pid, std::move(*path)});
    }
    return entries;
  }

  Result<std::string, std::string> image_path(std::uint32_t pid) override {
    return read_image_path(pid);
  }
};

}  // namespace

std::unique_ptr<ProcessTable> make_system_process_table() {
  return std::make_unique<Win32ProcessTable>();
}

}  // namespace sorvanelle::platform
