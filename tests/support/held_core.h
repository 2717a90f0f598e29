#pragma once
// A core in the runtime slot without a program behind it, for commands that
// only look at what the slot holds.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/child_process.h"
#include "runtime/core_runtime_state.h"
#include "support/step_log.h"

namespace sorvanelle::test {

// A child process that is still running, or has exited with `exit_code`.
// Ending it can be made to fail, and so can the wait for its end.
class HeldChild final : public platform::ChildProcess {
 public:
  explicit HeldChild(std::optional<std::uint32_t> exit_code = std::nullopt,
                     std::uint32_t pid = 4242)
      : exit_code_(exit_code), pid_(pid) {}
  std::uint32_t pid() const override { return pid_; }
  Result<std::optional<std::uint32_t>, std::string> poll_exit() override { return exit_code_; }
  // Records "core ended" in `steps`, failed or not.
  Result<void, std::string> terminate() override;
  Result<std::uint32_t, std::string> wait(std::chrono::milliseconds) override;

  std::optional<std::string> terminate_error;
  std::optional<std::string> wait_error;
  StepLog* steps = nullptr;

 private:
  std::optional<std::uint32_t> exit_code_;
  std::uint32_t pid_;
};

// The slot as a start of `mode` would leave it, host "h1".
// Answers the child, for a test to set its failures and step log.
HeldChild& hold_core(CoreRuntimeState& state, const std::string& mode,
                     std::optional<std::uint32_t> exit_code = std::nullopt);

}  // namespace sorvanelle::test
