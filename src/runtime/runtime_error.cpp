#include "runtime/runtime_error.h"

#include <cstdint>
#include <cstdio>

namespace sorvanelle {

std::string runtime_error_text(const RuntimeError& error) {
  switch (error.kind) {
    case RuntimeErrorKind::LockPoisoned:
      return "state lock failed";
    case RuntimeErrorKind::AlreadyRunning:
      return "core process is already running";
    case RuntimeErrorKind::MissingBinary:
      return "missing core binary: " + error.detail;
    case RuntimeErrorKind::MissingConfig:
      return "missing core config: " + error.detail;
    case RuntimeErrorKind::InvalidConfig:
      return "invalid config: " + error.detail;
    case RuntimeErrorKind::SpawnFailed:
      return "failed to spawn core process: " + error.detail;
    case RuntimeErrorKind::StopFailed:
      return "failed to stop core process: " + error.detail;
    case RuntimeErrorKind::LogFailed:
      return "failed to log: " + error.detail;
    case RuntimeErrorKind::ElevationFailed:
      return "elevation failed: " + error.detail;
  }
  return error.detail;
}

std::string exit_status_text(std::uint32_t status) {
  if (status & 0x80000000u) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%x", static_cast<unsigned>(status));
    return std::string("exit code: ") + hex;
  }
  return "exit code: " + std::to_string(status);
}

}  // namespace sorvanelle
