#include "support/fake_process_table.h"

#include <algorithm>

namespace sorvanelle::test {

std::vector<platform::ProcessEntry> FakeProcessTable::list() {
  std::lock_guard<std::mutex> guard(mutex_);
  return listed_;
}

Result<std::string, std::string> FakeProcessTable::image_path(std::uint32_t pid) {
  std::lock_guard<std::mutex> guard(mutex_);
  const auto found = current_.find(pid);
  if (found == current_.end()) return fail(std::string("The parameter is incorrect."));
  return found->second;
}

void FakeProcessTable::add(std::uint32_t pid, std::string image_path) {
  std::lock_guard<std::mutex> guard(mutex_);
  listed_.push_back(platform::ProcessEntry{pid, image_path});
  current_[pid] = std::move(image_path);
}

void FakeProcessTable::reuse(std::uint32_t pid, std::string image_path) {
  std::lock_guard<std::mutex> guard(mutex_);
  current_[pid] = std::move(image_path);
}

void FakeProcessTable::end(std::uint32_t pid) {
  std::lock_guard<std::mutex> guard(mutex_);
  std::erase_if(listed_, [pid](const platform::ProcessEntry& entry) { return entry.pid == pid; });
  current_.erase(pid);
}

}  // namespace sorvanelle::test
