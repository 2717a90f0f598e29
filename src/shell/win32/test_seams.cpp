#include "shell/win32/test_seams.h"

#include <fstream>
#include <mutex>

#include "build_settings.h"
#include "platform/environment.h"

namespace sorvanelle::shell::win32 {
namespace {

std::optional<std::filesystem::path> path_variable(std::string_view name) {
  auto value = platform::environment_variable(name);
  if (!value || value->empty()) return std::nullopt;
  return std::filesystem::path(std::u8string(value->begin(), value->end()));
}

}  // namespace

TestSeams read_test_seams() {
  TestSeams seams;
  if constexpr (!build::kTestBuild) return seams;
  seams.report = path_variable("SORVANELLE_TEST_REPORT");
  seams.app_data = path_variable("SORVANELLE_TEST_APP_DATA");
  seams.tools = path_variable("SORVANELLE_TEST_TOOLS");
  seams.message_file = path_variable("SORVANELLE_TEST_MESSAGE_FILE");
  seams.proxy_notices = path_variable("SORVANELLE_TEST_PROXY_NOTICES");
  return seams;
}

void report(const TestSeams& seams, const nlohmann::ordered_json& record) {
  if (!seams.report) return;
  static std::mutex lock;
  std::lock_guard<std::mutex> guard(lock);
  std::ofstream out(*seams.report, std::ios::app | std::ios::binary);
  out << record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

}  // namespace sorvanelle::shell::win32
