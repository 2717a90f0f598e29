#pragma once
// A process list for tests. What list() shows and what image_path() answers
// are kept apart, so a test can let a process end, or its id pass to another
// program, between the scan and the moment it is ended.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/process_table.h"

namespace sorvanelle::test {

class FakeProcessTable final : public platform::ProcessTable {
 public:
  std::vector<platform::ProcessEntry> list() override;
  Result<std::string, std::string> image_path(std::uint32_t pid) override;

  // A process that is listed and whose path reads.
  void add(std::uint32_t pid, std::string image_path);
  // The id now belongs to a program with another path; the list is unchanged.
  void reuse(std::uint32_t pid, std::string image_path);
  // The process is gone (taskkill ended it, or it exited), from both views.
  void end(std::uint32_t pid);

 private:
  std::mutex mutex_;
  std::vector<platform::ProcessEntry> listed_;
  std::map<std::uint32_t, std::string> current_;
};

}  // namespace sorvanelle::test
