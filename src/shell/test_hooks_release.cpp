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

Result<void, std::string> route_subscription_client(const Options&, App&) {
  return {};
}

Result<void, std::string> route_ip_service(const Options&, App&) {
  return {};
}

void allow_automation(const Options&, NativeWebContext*, NativeWebView*, const app::AppIdentity&,
                      std::function<void()>) {}

Result<void, std::string> route_update_client(const Options&, platform::HttpClientOptions&) {
  return {};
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
