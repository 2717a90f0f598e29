#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>

#include "app/app_context.h"
#include "platform/own_stack_thread.h"

namespace sorvanelle::app {
namespace {

// nlohmann's writer recurses once per nesting level; the context's updater
// settings go through it, so the context is built where the stack is known.
constexpr std::size_t kContextStackBytes = 8388608;

[[noreturn]] void stop(const char* message) {
  std::fprintf(stderr, "%s\n", message);
  std::fflush(stderr);
  std::_Exit(101);
}

}  // namespace

AppContext build_app_context_on_own_thread() {
  std::optional<AppContext> context;
  const bool ran = platform::run_on_own_stack(kContextStackBytes, [&context] {
    try {
      context = build_app_context();
    } catch (const std::exception& error) {
      std::fprintf(stderr, "failed to build the application context: %s\n", error.what());
      std::fflush(stderr);
      std::_Exit(101);
    }
  });
  if (!ran) stop("unable to create thread with 8MiB stack");
  if (!context) stop("failed to build the application context");
  return std::move(*context);
}

}  // namespace sorvanelle::app
