#include "platform/atomic_file.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "platform/random.h"
#include "platform/win32/file_turns.h"
#include "platform/win32/system_error_text.h"

namespace sorvanelle::platform {
namespace {

// ".<name>.tmp-<16 hex digits>" beside the target: the same folder keeps the
// rename on one volume, and the random part keeps two writers apart.
Result<std::filesystem::path, std::string> temporary_name(const std::filesystem::path& target) {
  std::array<std::uint8_t, 8> bytes{};
  if (auto filled = fill_random(bytes); !filled) return fail(filled.error());
  std::wstring suffix;
  for (const std::uint8_t byte : bytes) {
    constexpr wchar_t kDigits[] = L"0123456789abcdef";
    suffix += kDigits[byte >> 4];
    suffix += kDigits[byte & 0x0F];
  }
  return target.parent_path() / (L"." + target.filename().native() + L".tmp-" + suffix);
}

// The system text of `error`, after the temporary file is gone.
Failure<std::string> abandon(HANDLE file, const std::filesystem::path& temporary, DWORD error) {
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  DeleteFileW(temporary.c_str());
  return fail(win32::system_error_text(error));
}

// About five seconds of pauses: 1, 2, 4, ... 50 ms.
constexpr int kBusyAttempts = 106;

// FileRenameInfoEx, which the headers declare only for a newer target version
// than this build names; its value is fixed by the system's ABI.
constexpr auto kRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);

// Renames with POSIX semantics where the file system has them (Windows 10 and
// later on NTFS): a target that others hold open with delete sharing is then
// replaced at once instead of refusing. Elsewhere MoveFileExW does the same
// as far as it can. Answers ERROR_SUCCESS or the system's error code.
DWORD move_into_place(const std::filesystem::path& temporary, const std::filesystem::path& target,
                      bool replace) {
  HANDLE source = CreateFileW(temporary.c_str(), DELETE | SYNCHRONIZE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (source != INVALID_HANDLE_VALUE) {
    // A bare file name renames within the same folder, where the temporary
    // file lives; a full path would have to be in the kernel's own form.
    const std::wstring name = target.filename().native();
    std::vector<unsigned char> storage(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t));
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(storage.data());
    info->Flags =
        FILE_RENAME_FLAG_POSIX_SEMANTICS | (replace ? FILE_RENAME_FLAG_REPLACE_IF_EXISTS : 0);
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
    std::copy(name.begin(), name.end(), info->FileName);
    info->FileName[name.size()] = L'\0';
    const BOOL renamed =
        SetFileInformationByHandle(source, kRenameInfoEx, info, static_cast<DWORD>(storage.size()));
    const DWORD error = renamed ? ERROR_SUCCESS : GetLastError();
    CloseHandle(source);
    // The content was flushed before; the rename itself is journaled.
    if (renamed) return ERROR_SUCCESS;
    // Only "not supported here" falls through to the older call; a real
    // refusal (exists, busy, no access) is the answer.
    if (error != ERROR_INVALID_PARAMETER && error != ERROR_NOT_SUPPORTED &&
        error != ERROR_INVALID_FUNCTION && error != ERROR_CALL_NOT_IMPLEMENTED) {
      return error;
    }
  }
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
  return MoveFileExW(temporary.c_str(), target.c_str(), flags) ? ERROR_SUCCESS : GetLastError();
}

}  // namespace

// Writes the temporary file and moves it to `path`; with `replace` false an
// existing target stays and the answer is false.
Result<bool, std::string> write_through_temporary(const std::filesystem::path& path,
                                                  std::string_view bytes, bool replace) {
  std::filesystem::path temporary;
  HANDLE file = INVALID_HANDLE_VALUE;
  // A clash with a leftover of the same random name is unlikely; try again then.
  for (int attempt = 0; file == INVALID_HANDLE_VALUE; ++attempt) {
    auto name = temporary_name(path);
    if (!name) return fail(name.error());
    temporary = std::move(*name);
    file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      // Not ours to delete: someone else's file, or nothing was created.
      if (error != ERROR_FILE_EXISTS || attempt >= 8) {
        return fail(win32::system_error_text(error));
      }
    }
  }

  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) {
      return abandon(file, temporary, GetLastError());
    }
    // A file write that succeeds moves at least one byte; guard the loop anyway.
    if (written == 0) return abandon(file, temporary, ERROR_WRITE_FAULT);
    bytes.remove_prefix(written);
  }
  if (!FlushFileBuffers(file)) return abandon(file, temporary, GetLastError());
  if (!CloseHandle(file)) return abandon(INVALID_HANDLE_VALUE, temporary, GetLastError());

  // Our own readers and writers of the file take turns with the replace (see
  // file_turns.h). Another program that holds the target (a virus scanner,
  // an editor) makes the replace fail while it does; such holds are short,
  // so wait with growing pauses, about five seconds in all, before giving up.
  const win32::ReplaceTurn turn(path);
  DWORD pause = 1;
  for (int attempt = 0;; ++attempt) {
    const DWORD error = move_into_place(temporary, path, replace);
    if (error == ERROR_SUCCESS) return true;
    if (!replace && (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)) {
      DeleteFileW(temporary.c_str());
      return false;
    }
    // A folder in the target's place refuses with "access denied" too, and
    // for good.
    const DWORD target_attributes = GetFileAttributesW(path.c_str());
    const bool folder = target_attributes != INVALID_FILE_ATTRIBUTES &&
                        (target_attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const bool busy = !folder && (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION);
    if (!busy || attempt == kBusyAttempts) return abandon(INVALID_HANDLE_VALUE, temporary, error);
    Sleep(pause);
    pause = std::min<DWORD>(pause * 2, 50);
  }
}

Result<void, std::string> write_file_atomic(const std::filesystem::path& path,
                                            std::string_view bytes) {
  auto written = write_through_temporary(path, bytes, true);
  if (!written) return fail(std::move(written).error());
  return {};
}

Result<bool, std::string> write_file_atomic_new(const std::filesystem::path& path,
                                                std::string_view bytes) {
  return write_through_temporary(path, bytes, false);
}

}  // namespace sorvanelle::platform
