#include "platform/sha256.h"

#include <windows.h>
// Needs the types of windows.h.
#include <bcrypt.h>

#include <vector>

#include "platform/win32/sha256_handle.h"
#include "platform/win32/system_error_text.h"

namespace sorvanelle::platform {
namespace {

struct FileHandle {
  HANDLE handle = INVALID_HANDLE_VALUE;
  ~FileHandle() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};

struct HashObjects {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  ~HashObjects() {
    if (hash != nullptr) BCryptDestroyHash(hash);
    if (algorithm != nullptr) BCryptCloseAlgorithmProvider(algorithm, 0);
  }
};

}  // namespace

namespace win32 {

Result<Sha256Digest, std::string> sha256_handle(void* file) {
  // The position is shared with every earlier read through this handle.
  if (!SetFilePointerEx(file, LARGE_INTEGER{}, nullptr, FILE_BEGIN)) {
    return fail(system_error_text(GetLastError()));
  }
  HashObjects objects;
  NTSTATUS status =
      BCryptOpenAlgorithmProvider(&objects.algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0);
  if (!BCRYPT_SUCCESS(status)) return fail(ntstatus_text(status));
  // Since Windows 7 BCrypt allocates the hash object itself when given none.
  status = BCryptCreateHash(objects.algorithm, &objects.hash, nullptr, 0, nullptr, 0, 0);
  if (!BCRYPT_SUCCESS(status)) return fail(ntstatus_text(status));

  std::vector<UCHAR> buffer(64 * 1024);
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr)) {
      return fail(system_error_text(GetLastError()));
    }
    if (read == 0) break;
    status = BCryptHashData(objects.hash, buffer.data(), read, 0);
    if (!BCRYPT_SUCCESS(status)) return fail(ntstatus_text(status));
  }

  Sha256Digest digest{};
  status = BCryptFinishHash(objects.hash, digest.data(), static_cast<ULONG>(digest.size()), 0);
  if (!BCRYPT_SUCCESS(status)) return fail(ntstatus_text(status));
  return digest;
}

}  // namespace win32

Result<Sha256Digest, std::string> sha256_file(const std::filesystem::path& path) {
  FileHandle file;
  // No sharing for writers: the digest must describe one version of the file.
  file.handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file.handle == INVALID_HANDLE_VALUE) return fail(win32::system_error_text(GetLastError()));
  return win32::sha256_handle(file.handle);
}

}  // namespace sorvanelle::platform
