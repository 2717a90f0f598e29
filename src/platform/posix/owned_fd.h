#pragma once
// A file descriptor that is closed when it goes out of scope, and the pipes a
// program's two output streams are read through; the POSIX side of
// win32/owned_handle.h.

#include <string>
#include <utility>

#include "base/result.h"
#include "platform/tool_runner.h"

namespace sorvanelle::platform::posix {

struct Fd {
  int value = -1;
  Fd() = default;
  explicit Fd(int fd) : value(fd) {}
  Fd(Fd&& other) noexcept : value(std::exchange(other.value, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      reset();
      value = std::exchange(other.value, -1);
    }
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  void reset();
};

struct Pipe {
  Fd read_end;
  Fd write_end;
};

// Both ends close-on-exec from the start: another thread starting a program
// at the same moment must not inherit our ends, or our reads would never see
// the end.
Result<Pipe, std::string> open_pipe();

// One round of reading a program's output: reads each pipe whose poll events
// are set (`output_events` for standard output, `error_events` for standard
// error) into the result's texts, and closes a pipe at its end. Both streams
// are read together so that a program filling one pipe while we wait on the
// other cannot stall.
Result<void, std::string> read_ready_output(short output_events, short error_events, Fd& output,
                                            Fd& errors, ToolOutput& result);

}  // namespace sorvanelle::platform::posix
