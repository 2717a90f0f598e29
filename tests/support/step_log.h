#pragma once
// One sequence of what several fakes were asked to do, for tests of the
// order of steps that reach different parts of the system: the proxy
// settings, the core process, the network policy, the tray.

#include <mutex>
#include <string>
#include <vector>

namespace sorvanelle::test {

class StepLog {
 public:
  void add(std::string step);
  std::vector<std::string> steps() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> steps_;
};

}  // namespace sorvanelle::test
