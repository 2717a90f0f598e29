#include "updater/updater.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include "support/test_paths.h"
#include "update_host.h"
#include "updater/update_manifest.h"

namespace sorvanelle::updater {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::SignatureForm;
using test::SigningKey;
using test::UpdateHost;

// Every file under `folder` with its bytes: equal snapshots mean nothing was
// changed, added or left behind.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    files[fs::relative(entry.path(), folder).string()] =
        entry.is_regular_file() ? test::read_whole(entry.path()) : "<folder>";
  }
  return files;
}

std::string manifest(const std::string& version, const std::string& url,
                     const std::string& signature) {
  nlohmann::ordered_json body;
  body["version"] = version;
  body["notes"] = "Release " + version;
  body["pub_date"] = "2026-01-31T12:00:00Z";
  body["platforms"] = {{"windows-x86_64", {{"url", url + ".exe"}, {"signature", signature}}},
                       {running_platform_key(), {{"url", url}, {"signature", signature}}}};
  return body.dump();
}

std::string https(const std::string& path) {
  return test::update_url(path);
}

// The installed program is readable and runnable by all, so a test can see
// that an update keeps those permissions.
class UpdaterFlow : public test::UpdateHostSuite {
 protected:
  UpdaterFlow()
      : UpdateHostSuite(fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec) {}

  void SetUp() override {
    UpdateHostSuite::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    client_ = host_->client();
  }

  UpdaterConfig config(InstallTarget target) const {
    auto made = updater_config_from_settings(updater_settings(), "1.1.9", std::move(target));
    EXPECT_TRUE(made) << updater_error_text(made.error());
    return *made;
  }
  UpdaterConfig config() const { return config({InstallMethod::ReplaceProgram, program_, {}}); }

  // A release on the host: the manifest and the package it names.
  void publish(const std::string& version, const std::string& package,
               SignatureForm form = SignatureForm::Prehashed) {
    host_->serve(prefix_ + "/pkg/" + version, 200, package);
    host_->serve(
        prefix_ + "/updater/latest.json", 200,
        manifest(version, https(prefix_ + "/pkg/" + version), signer_->sign_base64(package, form)));
  }

  std::unique_ptr<platform::HttpClient> client_;
  int restarts_ = 0;
  RestartHook restart_ = [this] { ++restarts_; };
};

TEST_F(UpdaterFlow, AVerifiedPackageReplacesTheProgram) {
  const struct {
    const char* name;
    SignatureForm form;
    bool one_call;  // download_and_install instead of download, then install
  } rows[] = {
      {"prehashed signature, separate steps", SignatureForm::Prehashed, false},
      {"legacy signature, one call", SignatureForm::Legacy, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    restarts_ = 0;
    const std::string package = std::string("new program\0", 12) + row.name;
    publish("1.2.0", package, row.form);
    const fs::perms before = fs::status(program_).permissions();

    auto check = check_for_update(config(), *client_);
    ASSERT_TRUE(check) << updater_error_text(check.error());
    EXPECT_EQ(update_check_to_json(*check).dump(),
              R"({"version":"1.2.0","currentVersion":"1.1.9","notes":"Release 1.2.0",)"
              R"("pubDate":"2026-01-31T12:00:00Z"})");
    if (row.one_call) {
      auto installed = download_and_install(config(), *check, *client_, restart_);
      ASSERT_TRUE(installed) << updater_error_text(installed.error());
    } else {
      auto update = download_update(config(), *check, *client_);
      ASSERT_TRUE(update) << updater_error_text(update.error());
      EXPECT_EQ(update->bytes, package);
      EXPECT_EQ(restarts_, 0);
      auto installed = install_update(config(), *update, restart_);
      ASSERT_TRUE(installed) << updater_error_text(installed.error());
    }
    EXPECT_EQ(restarts_, 1);
    EXPECT_EQ(snapshot(install_dir_.path()),
              (std::map<std::string, std::string>{{"SorvanelleVPN", package}}));
    EXPECT_EQ(fs::status(program_).permissions(), before);
  }
}

TEST_F(UpdaterFlow, FollowsRedirectsThatStayOnHttps) {
  const std::string package = "new program via the mirror";
  host_->serve(prefix_ + "/mirror/final", 200, package);
  host_->serve_redirect(prefix_ + "/mirror/start", prefix_ + "/mirror/final", 307);
  host_->serve_redirect(prefix_ + "/pkg/1.2.0",
                        std::string("https://") + test::kMirrorHost + prefix_ + "/mirror/start");
  host_->serve(prefix_ + "/updater/latest.json", 200,
               manifest("1.2.0", https(prefix_ + "/pkg/1.2.0"), signer_->sign_base64(package)));

  auto check = check_for_update(config(), *client_);
  ASSERT_TRUE(check) << updater_error_text(check.error());
  auto installed = download_and_install(config(), *check, *client_, restart_);
  ASSERT_TRUE(installed) << updater_error_text(installed.error());
  EXPECT_EQ(test::read_whole(program_), package);
}

TEST_F(UpdaterFlow, RefusedUpdatesLeaveTheInstallFolderAsItWas) {
  const std::string package = "new program 1.2.0";
  std::string flipped = package;
  flipped[4] = static_cast<char>(flipped[4] ^ 0x20);
  SigningKey other;
  ASSERT_TRUE(other.ok()) << other.why();

  enum class Step { Check, Download };
  const struct {
    const char* name;
    std::function<void(const std::string& at)> setup;
    Step fails_at;
    UpdaterErrorKind kind;
  } rows[] = {
      {"one flipped byte",
       [&](const std::string& at) {
         host_->serve(at + "/pkg", 200, flipped);
         host_->serve(at + "/updater/latest.json", 200,
                      manifest("1.2.0", https(at + "/pkg"), signer_->sign_base64(package)));
       },
       Step::Download, UpdaterErrorKind::SignatureMismatch},
      {"signed with another key",
       [&](const std::string& at) {
         host_->serve(at + "/pkg", 200, package);
         host_->serve(at + "/updater/latest.json", 200,
                      manifest("1.2.0", https(at + "/pkg"), other.sign_base64(package)));
       },
       Step::Download, UpdaterErrorKind::WrongKey},
      {"plain http package URL",
       [&](const std::string& at) {
         host_->serve(at + "/updater/latest.json", 200,
                      manifest("1.2.0", std::string("http://") + test::kUpdateHost + at + "/pkg",
                               signer_->sign_base64(package)));
       },
       Step::Check, UpdaterErrorKind::InsecureUrl},
      {"redirect to plain http",
       [&](const std::string& at) {
         host_->serve_redirect(at + "/pkg", std::string("http://") + test::kMirrorHost + "/pkg");
         host_->serve(at + "/updater/latest.json", 200,
                      manifest("1.2.0", https(at + "/pkg"), signer_->sign_base64(package)));
       },
       Step::Download, UpdaterErrorKind::InsecureUrl},
      {"redirect loop",
       [&](const std::string& at) {
         host_->serve_redirect(at + "/pkg", at + "/pkg", 301);
         host_->serve(at + "/updater/latest.json", 200,
                      manifest("1.2.0", https(at + "/pkg"), signer_->sign_base64(package)));
       },
       Step::Download, UpdaterErrorKind::TooManyRedirects},
      {"the running version",
       [&](const std::string& at) {
         host_->serve(at + "/pkg", 200, package);
         host_->serve(at + "/updater/latest.json", 200,
                      manifest("1.1.9", https(at + "/pkg"), signer_->sign_base64(package)));
       },
       Step::Check, UpdaterErrorKind::NotNewer},
      {"an older version",
       [&](const std::string& at) {
         host_->serve(at + "/pkg", 200, package);
         host_->serve(at + "/updater/latest.json", 200,
                      manifest("1.1.9-rc.1", https(at + "/pkg"), signer_->sign_base64(package)));
       },
       Step::Check, UpdaterErrorKind::NotNewer},
      {"no manifest",
       [&](const std::string& at) { host_->serve(at + "/updater/latest.json", 404, "not found"); },
       Step::Check, UpdaterErrorKind::HttpStatus},
      {"manifest endpoint redirects",
       [&](const std::string& at) {
         host_->serve_redirect(at + "/updater/latest.json", at + "/elsewhere.json");
         host_->serve(at + "/elsewhere.json", 200,
                      manifest("1.2.0", https(at + "/pkg"), signer_->sign_base64(package)));
       },
       Step::Check, UpdaterErrorKind::HttpStatus},
      {"a manifest above its size limit, refused while it is read",
       [&](const std::string& at) {
         host_->serve(at + "/updater/latest.json", 200, std::string(kMaxManifestBytes + 1, ' '));
       },
       Step::Check, UpdaterErrorKind::Request},
      {"package missing",
       [&](const std::string& at) {
         host_->serve(at + "/pkg", 404, "");
         host_->serve(at + "/updater/latest.json", 200,
                      manifest("1.2.0", https(at + "/pkg"), signer_->sign_base64(package)));
       },
       Step::Download, UpdaterErrorKind::HttpStatus},
  };
  const auto before = snapshot(install_dir_.path());
  const std::string base_prefix = prefix_;
  int index = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    prefix_ = base_prefix + "/" + std::to_string(index++);
    row.setup(prefix_);
    auto check = check_for_update(config(), *client_);
    if (row.fails_at == Step::Check) {
      ASSERT_FALSE(check);
      EXPECT_EQ(check.error().kind, row.kind) << updater_error_text(check.error());
    } else {
      ASSERT_TRUE(check) << updater_error_text(check.error());
      auto installed = download_and_install(config(), *check, *client_, restart_);
      ASSERT_FALSE(installed);
      EXPECT_EQ(installed.error().kind, row.kind) << updater_error_text(installed.error());
    }
    EXPECT_EQ(restarts_, 0);
    EXPECT_EQ(snapshot(install_dir_.path()), before);
  }
}

TEST_F(UpdaterFlow, InstallChecksTheBytesItIsHandedAgain) {
  const std::string package = "new program 1.2.0";
  publish("1.2.0", package);
  auto check = check_for_update(config(), *client_);
  ASSERT_TRUE(check) << updater_error_text(check.error());
  auto update = download_update(config(), *check, *client_);
  ASSERT_TRUE(update) << updater_error_text(update.error());
  const auto before = snapshot(install_dir_.path());

  DownloadedUpdate changed = *update;
  changed.bytes.back() = '1';
  auto refused = install_update(config(), changed, restart_);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, UpdaterErrorKind::SignatureMismatch);

  DownloadedUpdate relabelled = *update;
  relabelled.version = "1.1.9";
  auto not_newer = install_update(config(), relabelled, restart_);
  ASSERT_FALSE(not_newer);
  EXPECT_EQ(updater_error_text(not_newer.error()),
            "no newer version available: the update host offers 1.1.9, this is 1.1.9");

  EXPECT_EQ(restarts_, 0);
  EXPECT_EQ(snapshot(install_dir_.path()), before);
}

TEST_F(UpdaterFlow, AnInstallerPackageRunsInItsQuietMode) {
  // echo-args stands in for the installer: it writes the arguments it got.
  const std::string installer = test::read_whole(sorvanelle::test::stand_in_dir() / "echo-args");
  ASSERT_FALSE(installer.empty());
  publish("1.2.0", installer);
  sorvanelle::test::ScratchDir downloads("sorvanelle-update-downloads");
  const UpdaterConfig installer_config =
      config({InstallMethod::RunInstaller, {}, downloads.path()});

  auto check = check_for_update(installer_config, *client_);
  ASSERT_TRUE(check) << updater_error_text(check.error());
  auto installed = download_and_install(installer_config, *check, *client_, restart_);
  ASSERT_TRUE(installed) << updater_error_text(installed.error());
  EXPECT_EQ(restarts_, 1);

  std::vector<fs::path> folders(fs::directory_iterator(downloads.path()), {});
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_EQ(test::read_whole(folders[0] / "SorvanelleVPN-1.2.0-setup.exe"), installer);
  // It runs in the background; wait for what it writes before it exits.
  std::string log;
  for (int attempt = 0; attempt < 200 && log.find("stdin-bytes") == std::string::npos; ++attempt) {
    std::this_thread::sleep_for(25ms);
    log = test::read_whole(folders[0] / "installer.log");
  }
  // Its standard error shares the file; the argument lines are the quoted ones.
  std::vector<std::string> arguments;
  for (std::size_t start = 0; start < log.size();) {
    const std::size_t end = log.find('\n', start);
    const std::string line = log.substr(start, end - start);
    if (line.starts_with('"')) arguments.push_back(line);
    start = end == std::string::npos ? log.size() : end + 1;
  }
  EXPECT_EQ(arguments, std::vector<std::string>{"\"/S\""}) << log;
  EXPECT_EQ(test::read_whole(program_), "old program 1.1.9");
}

}  // namespace
}  // namespace sorvanelle::updater
