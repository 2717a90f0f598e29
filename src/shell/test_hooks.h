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

#include "app/app_context.h"
#include "base/json_value.h"
#include "base/result.h"
#include "platform/http_client.h"
#include "shell/page_files.h"

namespace sorvanelle {
struct App;
}

namespace sorvanelle::shell {

// The shell's top-level window as the hooks receive it (a GtkWindow).
struct NativeWindow;
// Its web context and view (see shell/automation.h).
struct NativeWebContext;
struct NativeWebView;

namespace test_hooks {

struct Options {
  std::optional<std::filesystem::path> report;
  std::optional<std::filesystem::path> page_dir;
  // --automation (WebKitWebDriver adds it): see shell/automation.h.
  bool automation = false;
  // --test-vendor-connect 127.0.0.1:<port> and --test-vendor-trust <PEM file>:
  // the subscription and account clients go to the vendor stand-in instead
  // of the host named in the link or built in, and trust the stand-in's test
  // CA.
  std::optional<std::string> vendor_connect;
  std::optional<std::filesystem::path> vendor_trust;
  // --test-update-connect 127.0.0.1:<port> and --test-update-trust <PEM file>:
  // the same for the updater's client and a loopback update host.
  std::optional<std::string> update_connect;
  std::optional<std::filesystem::path> update_trust;
  // --test-ip-service 127.0.0.1:<port>: the external IP checks ask a plain
  // HTTP echo service there instead of the public one.
  std::optional<std::string> ip_service;
};

// Nothing in a release build, or when no test flag is given.
std::optional<Options> read_options(const std::vector<std::optional<std::string>>& arguments);

// The test page's files, for the paths the context's table lists.
PageSource page_source(const Options& options);

// Sets app.adjust_vendor_client from the vendor options (nothing when
// none is given). Only a loopback target is taken: tests send no traffic
// elsewhere.
Result<void, std::string> route_subscription_client(const Options& options, App& app);

// Points app.external_ip_service at the loopback echo service of the option
// (nothing when none is given); a target off loopback is the error.
Result<void, std::string> route_ip_service(const Options& options, App& app);

// Lets WebKitWebDriver drive `view` when --automation was given; call before
// the first page load.
void allow_automation(const Options& options, NativeWebContext* context, NativeWebView* view,
                      const app::AppIdentity& identity, std::function<void()> close_window);

// Points the updater's client at the loopback update host of the update
// options (nothing when none is given); a target off loopback or an
// unreadable PEM file is the error.
Result<void, std::string> route_update_client(const Options& options,
                                              platform::HttpClientOptions& client);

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
