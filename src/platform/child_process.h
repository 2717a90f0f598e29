#pragma once
// Starting and watching the core program.
//
// The program file is held open from its digest check until the process
// created from it runs, without write or delete sharing, so the bytes that
// were checked are the bytes that run. The child inherits nothing but its
// standard streams, so a child started at the same time by another thread can
// never keep one of our pipes open.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "platform/sha256.h"
#include "platform/tool_runner.h"

namespace sorvanelle::platform {

// A program file opened for execution: readable, not writable, not
// replaceable or deletable while held.
class HeldProgram {
 public:
  virtual ~HeldProgram() = default;
  virtual const std::filesystem::path& path() const = 0;
  // SHA-256 of the held file's bytes, read in 64 KiB pieces from the start.
  virtual Result<Sha256Digest, std::string> sha256() = 0;
  virtual Result<std::uint64_t, std::string> size() = 0;
};

Result<std::unique_ptr<HeldProgram>, std::string> hold_program(const std::filesystem::path& path);

// Runs the held program to completion with standard input empty and both
// outputs captured, no console window; ends it and fails with a text naming
// the limit when it runs longer than `limit`.
Result<ToolOutput, std::string> run_held_program(HeldProgram& program,
                                                 const std::vector<std::string>& args,
                                                 std::chrono::milliseconds limit);

class ChildProcess {
 public:
  // Releases the handles; does not end the process.
  virtual ~ChildProcess() = default;
  virtual std::uint32_t pid() const = 0;
  // The exit code once the process has ended, nullopt while it runs.
  virtual Result<std::optional<std::uint32_t>, std::string> poll_exit() = 0;
  // Ends the process with exit code 1; one that has already ended counts as ended.
  virtual Result<void, std::string> terminate() = 0;
  // Waits for the end, at most `limit`; the exit code, or a text saying it
  // did not end in time.
  virtual Result<std::uint32_t, std::string> wait(std::chrono::milliseconds limit) = 0;
};

struct ChildSpec {
  std::vector<std::string> args;
  std::filesystem::path working_dir;
  // Standard output and standard error go to this file, opened for appending
  // (two handles of the same file); standard input is empty.
  std::filesystem::path output_file;
};

// Starts the held program in the background, no console window.
Result<std::unique_ptr<ChildProcess>, std::string> spawn_child(HeldProgram& program,
                                                               const ChildSpec& spec);

// A file opened beforehand for a child's standard output and standard error.
class ChildOutput {
 public:
  virtual ~ChildOutput() = default;
};

// Starts the file at `path` afresh with `first_line` as its only content and
// keeps it open for appending. The file is emptied in place; on Windows, when
// another program holds it open with delete but not write sharing, the old
// file is moved aside and deleted instead, so a log viewer left open does not
// stop a start. Fails with the system's error text when the file cannot be
// written or opened.
Result<std::unique_ptr<ChildOutput>, std::string> start_child_output(
    const std::filesystem::path& path, std::string_view first_line);

// The same start, with both outputs going to `output` (`spec.output_file` is
// not used). Only a failure to start the program is reported here.
Result<std::unique_ptr<ChildProcess>, std::string> spawn_child(HeldProgram& program,
                                                               const ChildSpec& spec,
                                                               ChildOutput& output);

}  // namespace sorvanelle::platform
