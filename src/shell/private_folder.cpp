#include "shell/private_folder.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>
#include <vector>

namespace sorvanelle::shell {
namespace {

bool is_own_private_folder(const char* folder) {
  if (folder == nullptr || folder[0] != '/') return false;
  struct stat info {};
  if (::lstat(folder, &info) != 0) return false;
  return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

std::filesystem::path base_folder() {
  const char* runtime = ::getenv("XDG_RUNTIME_DIR");
  if (is_own_private_folder(runtime)) return runtime;
  const char* temp = ::getenv("TMPDIR");
  if (temp != nullptr && temp[0] == '/') return temp;
  return "/tmp";
}

}  // namespace

Result<PrivateFolder, std::string> PrivateFolder::create(std::string_view prefix) {
  std::string pattern = (base_folder() / (std::string(prefix) + "-XXXXXX")).string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  // mkdtemp picks an unused random name and makes the folder with mode 0700.
  if (::mkdtemp(buffer.data()) == nullptr) {
    const int error = errno;
    return fail("cannot create a private folder in " + base_folder().string() + ": " +
                ::strerror(error));
  }
  return PrivateFolder(std::filesystem::path(buffer.data()));
}

PrivateFolder::PrivateFolder(PrivateFolder&& other) noexcept : path_(std::move(other.path_)) {
  other.path_.clear();
}

PrivateFolder::~PrivateFolder() {
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace sorvanelle::shell
