#include "support/held_core.h"

#include <memory>

namespace sorvanelle::test {

Result<void, std::string> HeldChild::terminate() {
  if (steps != nullptr) steps->add("core ended");
  if (terminate_error) return fail(*terminate_error);
  return {};
}

Result<std::uint32_t, std::string> HeldChild::wait(std::chrono::milliseconds) {
  if (wait_error) return fail(*wait_error);
  return exit_code_.value_or(1);
}

HeldChild& hold_core(CoreRuntimeState& state, const std::string& mode,
                     std::optional<std::uint32_t> exit_code) {
  ManagedRuntime runtime;
  auto child = std::make_unique<HeldChild>(exit_code);
  HeldChild& held = *child;
  runtime.child = std::move(child);
  runtime.core = "mihomo";
  runtime.mode = mode;
  runtime.host_id = "h1";
  runtime.log_path = "mihomo-current.log";
  state.running = std::move(runtime);
  return held;
}

}  // namespace sorvanelle::test
