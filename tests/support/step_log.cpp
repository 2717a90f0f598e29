/*
 * Appends steps and hands out copies under one mutex, so later adds leave a returned list
 * unchanged.
 */
#include "support/step_log.h"

#include <utility>

namespace sorvanelle::test {

void StepLog::add(std::string step) {
  std::lock_guard<std::mutex> guard(mutex_);
  steps_.push_back(std::move(step));
}

std::vector<std::string> StepLog::steps() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return steps_;
}

}  // namespace sorvanelle::test
