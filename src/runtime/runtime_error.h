#pragma once
// The runtime's error; its text is what the page receives.

#include <cstdint>
#include <string>

namespace sorvanelle {

enum class RuntimeErrorKind {
  LockPoisoned,     // the state lock is unusable
  AlreadyRunning,   // a core is already held
  MissingBinary,    // no accepted core program
  MissingConfig,    // the prepared configuration does not exist
  InvalidConfig,    // the core's configuration test failed
  SpawnFailed,      // the core could not be started, or failed right after
  StopFailed,       // the process could not be ended
  LogFailed,        // the runtime log could not be prepared
  ElevationFailed,  // the elevated restart failed
};

struct RuntimeError {
  RuntimeErrorKind kind;
  std::string detail;  // empty for LockPoisoned and AlreadyRunning
};

std::string runtime_error_text(const RuntimeError& error);

// "exit code: 1", or "exit code: 0xc0000005" when the top bit is set.
std::string exit_status_text(std::uint32_t status);

}  // namespace sorvanelle
