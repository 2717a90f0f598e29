#pragma once
// Where the tests find the programs they start, and scratch folders.

#include <filesystem>
#include <string>

namespace sorvanelle::test {

// The folder holding the stand-in programs (echo-args, ...).
std::filesystem::path stand_in_dir();
// The built stand-in core program (mihomo.exe), which the test manifest accepts.
std::filesystem::path stand_in_core_path();
// tests/fixtures of the source tree.
std::filesystem::path fixture_dir();
// The sorvanelle-cli program of this build.
std::filesystem::path cli_path();
// A new empty folder under the system's temporary folder, removed by the caller
// (ScratchDir does that).
std::filesystem::path make_scratch_dir(const std::string& prefix);

class ScratchDir {
 public:
  explicit ScratchDir(const std::string& prefix = "sorvanelle-test");
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace sorvanelle::test
