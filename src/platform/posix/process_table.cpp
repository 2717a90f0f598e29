#include "platform/process_table.h"

#include <dirent.h>
#include <errno.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/posix/errno_text.h"

namespace sorvanelle::platform {
namespace {

// The link's target as the kernel gives it: a program whose file was
// replaced or removed reads "<path> (deleted)", kept so it never passes for
// the file now at that path.
Result<std::string, std::string> read_exe_link(const std::string& process_dir) {
  const std::string link = process_dir + "/exe";
  std::string target(256, '\0');
  for (;;) {
    const ssize_t length = ::readlink(link.c_str(), target.data(), target.size());
    if (length < 0) return fail(posix::errno_text(errno));
    // A target that fills the buffer may have been cut short.
    if (static_cast<std::size_t>(length) < target.size()) {
      target.resize(static_cast<std::size_t>(length));
      return target;
    }
    target.resize(target.size() * 2);
  }
}

// Only all-digit names under /proc are processes; "self" and the rest are not.
bool is_process_id(const char* name, std::uint32_t& pid) {
  if (*name == '\0') return false;
  for (const char* c = name; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return false;
  }
  char* end = nullptr;
  errno = 0;
  const unsigned long value = std::strtoul(name, &end, 10);
  if (errno != 0 || value > UINT32_MAX) return false;
  pid = static_cast<std::uint32_t>(value);
  return true;
}

class ProcProcessTable final : public ProcessTable {
 public:
  std::vector<ProcessEntry> list() override {
    std::vector<ProcessEntry> entries;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return entries;
    while (const dirent* entry = ::readdir(proc)) {
      std::uint32_t pid = 0;
      if (!is_process_id(entry->d_name, pid)) continue;
      // Kernel threads have no program, other users' processes refuse us,
      // and some end while we look: all of them are left out.
      auto path = read_exe_link(std::string("/proc/") + entry->d_name);
      if (path) entries.push_back({pid, std::move(*path)});
    }
    ::closedir(proc);
    return entries;
  }

  Result<std::string, std::string> image_path(std::uint32_t pid) override {
    return read_exe_link("/proc/" + std::to_string(pid));
  }
};

}  // namespace

std::unique_ptr<ProcessTable> make_system_process_table() {
  return std::make_unique<ProcProcessTable>();
}

}  // namespace sorvanelle::platform
