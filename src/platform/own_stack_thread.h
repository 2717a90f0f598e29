#pragma once
// Running a piece of work on a thread whose stack size we choose: the
// standard thread takes the system's default, which differs between systems.

#include <cstddef>
#include <functional>

namespace sorvanelle::platform {

// Runs `work` on a new thread with a stack of `stack_bytes` and waits for it
// to end; false when such a thread could not be started (nothing ran).
bool run_on_own_stack(std::size_t stack_bytes, const std::function<void()>& work);

}  // namespace sorvanelle::platform
