#include "platform/atomic_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "platform/posix/errno_text.h"

namespace sorvanelle::platform {
namespace {

Result<void, std::string> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return fail(posix::errno_text(errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

// After the rename the new content is in place and visible; syncing the folder
// only makes the rename itself survive a power cut. Some file systems refuse to
// sync a folder, and reporting that as a failed write would be wrong, so it is
// done on a best-effort basis.
void sync_folder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Writes the temporary file and moves it to `path`; with `replace` false an
// existing target stays and the answer is false. link() never replaces, so
// it gives the create-only move that rename() lacks.
Result<bool, std::string> write_through_temporary(const std::filesystem::path& path,
                                                  std::string_view bytes, bool replace) {
  std::filesystem::path folder = path.parent_path();
  if (folder.empty()) folder = ".";

  // mkostemp opens with O_CREAT | O_EXCL and mode 0600: the files written here
  // hold secrets (controller secret, device identity, subscription links), so
  // the temporary file is never readable by others, not even for a moment.
  std::string temporary = (folder / ("." + path.filename().string() + ".tmp-XXXXXX")).string();
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return fail(posix::errno_text(errno));

  auto give_up = [&](int error) -> Result<bool, std::string> {
    ::unlink(temporary.c_str());
    return fail(posix::errno_text(error));
  };

  if (auto written = write_all(fd, bytes); !written) {
    ::close(fd);
    ::unlink(temporary.c_str());
    return fail(std::move(written).error());
  }
  if (::fsync(fd) != 0) {
    const int error = errno;
    ::close(fd);
    return give_up(error);
  }
  // close can report a delayed write error (NFS); it is not retried on EINTR
  // because Linux has already released the descriptor by then.
  if (::close(fd) != 0 && errno != EINTR) return give_up(errno);
  if (replace) {
    if (::rename(temporary.c_str(), path.c_str()) != 0) return give_up(errno);
  } else {
    if (::link(temporary.c_str(), path.c_str()) != 0) {
      const int error = errno;
      ::unlink(temporary.c_str());
      if (error == EEXIST) return false;
      return fail(posix::errno_text(error));
    }
    ::unlink(temporary.c_str());
  }
  sync_folder(folder);
  return true;
}

}  // namespace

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
