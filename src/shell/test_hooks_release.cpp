// Release builds: the test seams of test_hooks.h do not exist.
#include "shell/test_hooks.h"

namespace sorvanelle::shell::test_hooks {

std::optional<Options> read_options(const std::vector<std::optional<std::string>>&) {
  return std::nullopt;
}

PageSource page_source(const Options&) {
  return [](std::string_view) -> Result<std::string, std::string> {
    return fail(std::string("not a test build"));
  };
}

void report(const Options&, const nlohmann::ordered_json&) {}

bool is_test_call(std::string_view) {
  return false;
}

Result<nlohmann::ordered_json, std::string> run_test_call(const Options&, const Targets&,
                                                          std::string_view, const JsonValue&) {
  return fail(std::string("not a test build"));
}

}  // namespace sorvanelle::shell::test_hooks
