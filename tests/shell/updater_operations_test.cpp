#include "shell/updater_operations.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/page_bridge.h"
#include "shell/test_hooks.h"
#include "support/command_harness.h"
#include "support/test_paths.h"
#include "updater/update_host.h"

namespace sorvanelle::shell {
namespace {

namespace fs = std::filesystem;
using updater::test::UpdateHostSuite;

std::map<std::string, std::string> snapshot(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    files[fs::relative(entry.path(), folder).string()] =
        entry.is_regular_file() ? updater::test::read_whole(entry.path()) : "<folder>";
  }
  return files;
}

std::string https(const std::string& path) {
  return updater::test::update_url(path);
}

struct Reply {
  bool ok = false;
  std::string text;
};

// The one answer of a call started elsewhere. (AsyncRuntime::drain ends the
// runtime, so the tests wait for the answer instead.)
class ReplyWaiter {
 public:
  std::function<void(bool, std::string)> callback() {
    return [state = state_](bool ok, std::string text) {
      std::lock_guard lock(state->mutex);
      state->replies.push_back({ok, std::move(text)});
      state->changed.notify_all();
    };
  }
  Reply wait() {
    std::unique_lock lock(state_->mutex);
    EXPECT_TRUE(state_->changed.wait_for(lock, std::chrono::seconds(60),
                                         [&] { return !state_->replies.empty(); }));
    // Room for a wrong second answer to show up.
    lock.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    lock.lock();
    EXPECT_EQ(state_->replies.size(), 1u);
    return state_->replies.empty() ? Reply{} : state_->replies.front();
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Reply> replies;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// The window is never touched by the updater operations.
class IdleWindow : public app::WindowControl {
 public:
  app::WindowState state() override { return {}; }
  void show() override {}
  void close() override {}
  void minimize() override {}
  void toggle_maximize() override {}
  void center() override {}
  void set_size(int, int) override {}
};

class UpdaterOperationsTest : public UpdateHostSuite {
 protected:
  UpdaterOperationsTest() : UpdateHostSuite(fs::perms::owner_all) {}

  void SetUp() override {
    UpdateHostSuite::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    operations_ = std::make_unique<UpdaterOperations>(
        UpdaterSetup{updater_settings(),
                     "1.1.9",
                     {updater::InstallMethod::ReplaceProgram, program_, {}},
                     host_->client(),
                     [this] { ++restarts_; }});
  }

  // The manifest offers `version`; the package served is `served`, signed
  // as `signed_bytes` were.
  void publish(const std::string& version, const std::string& served,
               const std::string& signed_bytes) {
    host_->serve(prefix_ + "/pkg/" + version, 200, served);
    nlohmann::ordered_json manifest;
    manifest["version"] = version;
    manifest["notes"] = "Release " + version;
    manifest["pub_date"] = "2026-01-31T12:00:00Z";
    manifest["platforms"] = {{updater::running_platform_key(),
                              {{"url", https(prefix_ + "/pkg/" + version)},
                               {"signature", signer_->sign_base64(signed_bytes)}}}};
    host_->serve(prefix_ + "/updater/latest.json", 200, manifest.dump());
  }
  void publish(const std::string& version, const std::string& package) {
    publish(version, package, package);
  }

  // As the page's call arrives: off the calling thread, one reply.
  Reply call(const std::string& operation) {
    SCOPED_TRACE(operation);
    ReplyWaiter waiter;
    operations_->start(runtime_, operation, waiter.callback());
    return waiter.wait();
  }

  // The hook follows the reply on the worker thread; give it time to come,
  // and to come a second time if it wrongly would.
  bool restarted_once() {
    for (int i = 0; i < 500 && restarts_ == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return restarts_ == 1;
  }

  std::atomic<int> restarts_ = 0;  // the hook runs on the worker, after the reply
  std::unique_ptr<UpdaterOperations> operations_;
  AsyncRuntime runtime_;
};

TEST_F(UpdaterOperationsTest, CheckAnswersTheNewerReleaseOrNull) {
  publish("1.2.0", "new program 1.2.0");
  Reply found = call("check");
  EXPECT_TRUE(found.ok) << found.text;
  EXPECT_EQ(found.text, R"({"version":"1.2.0","currentVersion":"1.1.9","notes":"Release 1.2.0",)"
                        R"("pubDate":"2026-01-31T12:00:00Z"})");

  // The host withdraws it: nothing newer, and nothing left to download.
  for (const char* version : {"1.1.9", "1.0.0"}) {
    SCOPED_TRACE(version);
    publish(version, "old program");
    Reply none = call("check");
    EXPECT_TRUE(none.ok) << none.text;
    EXPECT_EQ(none.text, "null");
  }
  Reply download = call("download");
  EXPECT_FALSE(download.ok);
  EXPECT_EQ(download.text, "no update to download: check for one first");

  // Any other failure is the updater's text, not null.
  host_->serve(prefix_ + "/updater/latest.json", 500, "");
  Reply failed = call("check");
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.text, "update host answered an error: status 500");
}

TEST_F(UpdaterOperationsTest, StepsOutOfOrderAreRefusedAndChangeNothing) {
  publish("1.2.0", "new program 1.2.0");
  const auto before = snapshot(install_dir_.path());
  const struct {
    const char* operation;
    const char* text;
  } rows[] = {
      {"download", "no update to download: check for one first"},
      {"download_and_install", "no update to download: check for one first"},
      {"install", "no update to install: download one first"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.operation);
    Reply reply = call(row.operation);
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.text, row.text);
  }
  EXPECT_EQ(snapshot(install_dir_.path()), before);
  EXPECT_EQ(restarts_, 0);
}

TEST_F(UpdaterOperationsTest, AVerifiedUpdateReplacesTheProgramAndRestartsOnce) {
  const struct {
    const char* name;
    std::vector<const char*> steps;
  } rows[] = {
      {"one call", {"check", "download_and_install"}},
      {"separate steps", {"check", "download", "install"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    restarts_ = 0;
    const std::string package = std::string("new program\0", 12) + row.name;
    publish("1.2.0", package);
    for (const char* step : row.steps) {
      Reply reply = call(step);
      EXPECT_TRUE(reply.ok) << step << ": " << reply.text;
      // Nothing restarts before the install has answered.
      if (std::string_view(step) != row.steps.back()) {
        EXPECT_EQ(restarts_, 0) << step;
      }
    }
    EXPECT_TRUE(restarted_once());
    EXPECT_EQ(snapshot(install_dir_.path()),
              (std::map<std::string, std::string>{{"SorvanelleVPN", package}}));

    // The package is used up: a second install cannot restart again.
    Reply again = call("install");
    EXPECT_FALSE(again.ok);
    EXPECT_EQ(again.text, "no update to install: download one first");
    EXPECT_TRUE(restarted_once());
  }
}

TEST_F(UpdaterOperationsTest, ABadSignatureLeavesTheInstallFolderAsItWas) {
  std::string tampered = "new program 1.2.0";
  tampered[4] = static_cast<char>(tampered[4] ^ 0x20);
  publish("1.2.0", tampered, "new program 1.2.0");
  const auto before = snapshot(install_dir_.path());

  ASSERT_TRUE(call("check").ok);
  Reply reply = call("download_and_install");
  EXPECT_FALSE(reply.ok);
  EXPECT_TRUE(reply.text.starts_with("update does not match its signature")) << reply.text;
  // Nothing unverified was kept for a later install either.
  EXPECT_EQ(call("install").text, "no update to install: download one first");
  EXPECT_EQ(snapshot(install_dir_.path()), before);
  EXPECT_EQ(restarts_, 0);
}

// Through the page bridge: the grant decides before anything runs, and what
// the page sends with the call does not choose the host, key or file.
TEST_F(UpdaterOperationsTest, ThePageReachesTheOperationsOnlyUnderItsGrant) {
  publish("1.2.0", "new program 1.2.0");
  const app::AppContext context = app::build_app_context();
  IdleWindow window;
  sorvanelle::test::CommandHarness harness;
  const auto send = [&](std::string_view text, app::Origin origin) {
    ReplyWaiter waiter;
    app::BridgeTargets targets{context, window, harness.context, operations_.get()};
    app::handle_page_message(targets, text, origin, waiter.callback());
    return waiter.wait();
  };

  Reply refused = send(R"({"command":"plugin:updater|check"})", app::Origin::Remote);
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.text, "plugin:updater|check is not allowed for this page");

  Reply checked = send(R"({"command":"plugin:updater|check","args":{"endpoint":"https://)"
                       R"(attacker.test/latest.json","pubkey":"AAAA"}})",
                       app::Origin::Local);
  EXPECT_TRUE(checked.ok) << checked.text;
  EXPECT_TRUE(checked.text.starts_with(R"({"version":"1.2.0",)")) << checked.text;

  const fs::path elsewhere = install_dir_.path() / "elsewhere";
  Reply installed = send(R"({"command":"plugin:updater|download_and_install","args":{"path":")" +
                             elsewhere.string() + R"("}})",
                         app::Origin::Local);
  EXPECT_TRUE(installed.ok) << installed.text;
  EXPECT_EQ(installed.text, "null");
  EXPECT_FALSE(fs::exists(elsewhere));
  EXPECT_EQ(updater::test::read_whole(program_), "new program 1.2.0");
  EXPECT_TRUE(restarted_once());
}

}  // namespace
}  // namespace sorvanelle::shell

namespace sorvanelle::shell {
namespace {

// The test-only route of the updater's client: loopback only, both flags
// together, and the trusted certificates read from the file.
TEST(UpdateClientRoute, TakesOnlyALoopbackHostWithItsCertificates) {
  sorvanelle::test::ScratchDir folder("sorvanelle-update-route");
  const fs::path pem = folder.path() / "ca.pem";
  std::ofstream(pem) << "-----BEGIN CERTIFICATE-----\n";
  const std::string missing = (folder.path() / "missing.pem").string();
  const struct {
    std::vector<std::string> flags;
    const char* error;  // nullptr: routed
  } rows[] = {
      {{"--test-update-connect", "127.0.0.1:8443", "--test-update-trust", pem.string()}, nullptr},
      {{"--test-update-connect", "10.0.0.1:8443", "--test-update-trust", pem.string()},
       "--test-update-connect takes 127.0.0.1:<port>, not 10.0.0.1:8443"},
      {{"--test-update-connect", "127.0.0.1:0", "--test-update-trust", pem.string()},
       "--test-update-connect takes 127.0.0.1:<port>, not 127.0.0.1:0"},
      {{"--test-update-connect", "127.0.0.1:8443"},
       "--test-update-connect and --test-update-trust go together"},
      {{"--test-update-connect", "127.0.0.1:8443", "--test-update-trust", missing},
       "cannot read the test CA "},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.flags[1]);
    std::vector<std::optional<std::string>> arguments = {"sorvanelle"};
    arguments.insert(arguments.end(), row.flags.begin(), row.flags.end());
    const auto options = test_hooks::read_options(arguments);
    ASSERT_TRUE(options);
    platform::HttpClientOptions client = updater::updater_http_options("1.1.9");
    auto routed = test_hooks::route_update_client(*options, client);
    if (row.error == nullptr) {
      ASSERT_TRUE(routed) << routed.error();
      ASSERT_TRUE(client.test_connect_to);
      EXPECT_EQ(client.test_connect_to->host, "127.0.0.1");
      EXPECT_EQ(client.test_connect_to->port, 8443);
      EXPECT_EQ(client.test_trusted_pem, "-----BEGIN CERTIFICATE-----\n");
      EXPECT_EQ(client.proxy, platform::ProxyPolicy::None);
    } else {
      ASSERT_FALSE(routed);
      EXPECT_TRUE(routed.error().starts_with(row.error)) << routed.error();
      EXPECT_FALSE(client.test_connect_to);
    }
  }
}

}  // namespace
}  // namespace sorvanelle::shell
