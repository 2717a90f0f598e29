#pragma once
// Seams that only test builds carry: the Xvfb test starts the program with
//   --test-report <file>   the shell appends one JSON record a line of what
//                          it did (window created, page loaded, replies)
//   --test-page <folder>   the page files are read from this folder, under the
//                          same paths, types and policy as the embedded page
// and its page may then call "test:window", "test:screenshot",
// "test:tray-item" and "test:report". A release build compiles test_hooks_release.cpp instead:
// no flag is recognised and none of this can run.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/json_value.h"
#include "base/result.h"
#include "shell/page_files.h"

namespace sorvanelle::shell {

// The shell's top-level window as the hooks receive it (a GtkWindow).
struct NativeWindow;

namespace test_hooks {

struct Options {
  std::optional<std::filesystem::path> report;
  std::optional<std::filesystem::path> page_dir;
};

// Nothing in a release build, or when no test flag is given.
std::optional<Options> read_options(const std::vector<std::optional<std::string>>& arguments);

// The test page's files, for the paths the context's table lists.
PageSource page_source(const Options& options);

void report(const Options& options, const nlohmann::ordered_json& record);

// What the test calls act on.
struct Targets {
  NativeWindow* window = nullptr;
  // Runs the tray's handler as if the user had picked the item.
  std::function<void(std::string_view item_id)> pick_tray_item;
};

// "test:..." names; only answered while the test options are in force.
bool is_test_call(std::string_view command);
Result<nlohmann::ordered_json, std::string> run_test_call(const Options& options,
                                                          const Targets& targets,
                                                          std::string_view command,
                                                          const JsonValue& args);

}  // namespace test_hooks
}  // namespace sorvanelle::shell
