#pragma once
// Seams that only test builds honour (build::kTestBuild); a release build
// reads none of these variables:
//   SORVANELLE_TEST_REPORT <file>        one JSON record a line of what the
//                                        shell did (window created and shown,
//                                        setup done, tray built)
//   SORVANELLE_TEST_APP_DATA <folder>    the per-user data folder's root
//   SORVANELLE_TEST_TOOLS <folder>       the system programs are taken from
//                                        here (the recording fakes)
//   SORVANELLE_TEST_MESSAGE_FILE <file>  a message for the user is written
//                                        here instead of shown in a box
//   SORVANELLE_TEST_PROXY_NOTICES <file> the notice to running programs that
//                                        the proxy settings changed is a line
//                                        appended here (Wine refuses it)

#include <filesystem>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace sorvanelle::shell::win32 {

struct TestSeams {
  std::optional<std::filesystem::path> report;
  std::optional<std::filesystem::path> app_data;
  std::optional<std::filesystem::path> tools;
  std::optional<std::filesystem::path> message_file;
  std::optional<std::filesystem::path> proxy_notices;
};

// Everything empty in a release build.
TestSeams read_test_seams();

// Appends one record; nothing without a report file. Any thread.
void report(const TestSeams& seams, const nlohmann::ordered_json& record);

}  // namespace sorvanelle::shell::win32
