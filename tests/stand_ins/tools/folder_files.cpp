/*
 * Reads and writes JSON state files, turning a failure to read, parse or write into an exception
 * that starts with the file's name.
 */
#include "folder_files.h"

#include <stdexcept>
#include <system_error>

#include "platform/atomic_file.h"
#include "platform/read_file.h"

namespace sorvanelle::fake_tools {

std::string held_pid_file(const std::string& tool) {
  return tool + ".pid";
}

nlohmann::ordered_json read_json_file(const std::filesystem::path& path) {
  std::error_code ec;
  // Null stands for no state yet; an existing but empty file is not that case, as it fails to
  // parse and throws.
  if (!std::filesystem::exists(path, ec)) return nullptr;
  auto bytes = platform::read_file(path);
  if (!bytes) throw std::runtime_error(path.filename().string() + ": " + bytes.error());
  try {
    return nlohmann::ordered_json::parse(*bytes);
  } catch (const nlohmann::json::exception& e) {
    throw std::runtime_error(path.filename().string() + ": " + e.what());
  }
}

void write_json_file(const std::filesystem::path& path, const nlohmann::ordered_json& value) {
  // Bytes that are not UTF-8 are replaced, as dump would otherwise throw on them.
  auto written = platform::write_file_atomic(
      path, value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
  if (!written) throw std::runtime_error(path.filename().string() + ": " + written.error());
}

}  // namespace sorvanelle::fake_tools
