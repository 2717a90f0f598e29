/*
 * Turns compile-time path macros into filesystem paths and makes uniquely named scratch folders,
 * which a ScratchDir removes when it goes out of scope.
 */
#include "support/test_paths.h"

#include <atomic>
#include <chrono>
#include <system_error>

#include "platform/paths.h"

namespace sorvanelle::test {

std::filesystem::path stand_in_dir() {
  // Going through char8_t makes the path read the bytes as UTF-8; on Windows a plain char string
  // would be taken in the active code page.
  return std::filesystem::path(
      std::u8string(reinterpret_cast<const char8_t*>(SORVANELLE_STAND_IN_DIR)));
}

std::filesystem::path stand_in_core_path() {
  return std::filesystem::path(
      std::u8string(reinterpret_cast<const char8_t*>(SORVANELLE_STAND_IN_CORE_PATH)));
}

std::filesystem::path fixture_dir() {
  return std::filesystem::path(
      std::u8string(reinterpret_cast<const char8_t*>(SORVANELLE_FIXTURE_DIR)));
}

std::filesystem::path cli_path() {
  return std::filesystem::path(
      std::u8string(reinterpret_cast<const char8_t*>(SORVANELLE_CLI_PATH)));
}

std::filesystem::path make_scratch_dir(const std::string& prefix) {
  static std::atomic<unsigned> counter{0};
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  for (;;) {
    auto candidate = platform::temp_dir() / (prefix + "-" + std::to_string(stamp) + "-" +
                                             std::to_string(counter.fetch_add(1)));
    std::error_code ec;
    // False for a folder that already exists, so a name in use leads to another try with the next
    // counter value.
    if (std::filesystem::create_directories(candidate, ec)) return candidate;
  }
}

ScratchDir::ScratchDir(const std::string& prefix) : path_(make_scratch_dir(prefix)) {}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  // The error_code overload keeps a failed removal, such as a file still open, from throwing out
  // of the destructor.
  std::filesystem::remove_all(path_, ec);
}

}  // namespace sorvanelle::test
