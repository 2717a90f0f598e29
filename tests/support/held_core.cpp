#include "support/held_core.h"

#include <memory>

namespace sorvanelle::test {

void hold_core(CoreRuntimeState& state, const std::string& mode,
               std::optional<std::uint32_t> exit_code) {
  ManagedRuntime runtime;
  runtime.child = std::make_unique<HeldChild>(exit_code);
  runtime.core = "mihomo";
  runtime.mode = mode;
  runtime.host_id = "h1";
  runtime.log_path = "mihomo-current.log";
  state.running = std::move(runtime);
}

}  // namespace sorvanelle::test
