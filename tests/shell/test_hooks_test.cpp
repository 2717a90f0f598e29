#include "shell/test_hooks.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app_handle/app.h"

namespace sorvanelle::shell {
namespace {

// The external IP checks of a driven test run ask a loopback echo service;
// nothing but 127.0.0.1 with a real port is taken, and without the flag the
// public service stays.
TEST(IpServiceRoute, TakesOnlyALoopbackPort) {
  const struct {
    std::vector<std::string> flags;
    const char* error;  // nullptr: routed to 127.0.0.1:8080, or left alone without the flag
  } rows[] = {
      {{"--test-ip-service", "127.0.0.1:8080"}, nullptr},
      {{"--test-report", "report.jsonl"}, nullptr},
      {{"--test-ip-service", "localhost:8080"},
       "--test-ip-service takes 127.0.0.1:<port>, not localhost:8080"},
      {{"--test-ip-service", "127.0.0.1:"}, "--test-ip-service takes 127.0.0.1:<port>, not "},
      {{"--test-ip-service", "127.0.0.1:70000"}, "--test-ip-service takes 127.0.0.1:<port>, not "},
      {{"--test-ip-service", "127.0.0.1:80x"}, "--test-ip-service takes 127.0.0.1:<port>, not "},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.flags[1]);
    std::vector<std::optional<std::string>> arguments = {"sorvanelle"};
    arguments.insert(arguments.end(), row.flags.begin(), row.flags.end());
    const auto options = test_hooks::read_options(arguments);
    ASSERT_TRUE(options);
    App app;
    auto routed = test_hooks::route_ip_service(*options, app);
    if (row.error != nullptr) {
      ASSERT_FALSE(routed);
      EXPECT_TRUE(routed.error().starts_with(row.error)) << routed.error();
      EXPECT_EQ(app.external_ip_service.host, "api.ipify.org");
    } else if (row.flags[0] == "--test-ip-service") {
      ASSERT_TRUE(routed) << routed.error();
      EXPECT_FALSE(app.external_ip_service.https);
      EXPECT_EQ(app.external_ip_service.host, "127.0.0.1");
      EXPECT_EQ(app.external_ip_service.port, 8080);
    } else {
      ASSERT_TRUE(routed) << routed.error();
      EXPECT_EQ(app.external_ip_service.host, "api.ipify.org");
      EXPECT_TRUE(app.external_ip_service.https);
    }
  }
}

}  // namespace
}  // namespace sorvanelle::shell
