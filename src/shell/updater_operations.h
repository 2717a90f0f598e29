#pragma once
// The page's four updater operations ("plugin:updater|check", "download",
// "install", "download_and_install"), run off the event loop. The shell owns
// one of these for the life of the process; it keeps the release the last
// check found and the package the last download verified, so that the page's
// separate calls build on each other. The page names no URL, key or file:
// whatever arguments it sends are ignored.
//
//   check                 the offered release as {version, currentVersion,
//                         notes, pubDate}, or null when nothing newer is offered
//   download              null once the package of the last check verified
//   install               puts the downloaded package in place, then restarts
//   download_and_install  both

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/page_bridge.h"
#include "base/result.h"
#include "commands/async_runtime.h"
#include "platform/http_client.h"
#include "updater/updater.h"
#include "updater/updater_config.h"
#include "updater/updater_error.h"

namespace sorvanelle::shell {

struct UpdaterOperationError {
  enum class Kind {
    NotChecked,     // download before any check found a release
    NotDownloaded,  // install before a download verified
    Unknown,        // an updater operation this program does not carry
    Updater,        // the updater's own failure, in `updater`
  };
  Kind kind = Kind::Updater;
  std::string operation;          // Unknown: the name as called
  updater::UpdaterError updater;  // Updater
};

// What the page receives.
std::string updater_operation_error_text(const UpdaterOperationError& error);

struct UpdaterSetup {
  // The application context's "updater" settings.
  nlohmann::ordered_json settings;
  std::string current_version;
  updater::InstallTarget target;
  // Used from worker threads, one request at a time or several at once.
  std::unique_ptr<platform::HttpClient> client;
  // Called once, from a worker thread, after an install has put the new
  // program in place.
  updater::RestartHook restart;
};

// The install target of the running program: its own file, replaced in place.
// The path is taken now, while the file is still the running one.
updater::InstallTarget running_program_target();

class UpdaterOperations final : public app::PageUpdater {
 public:
  // The settings are read here once; when they cannot be used, every
  // operation answers why.
  explicit UpdaterOperations(UpdaterSetup setup);
  UpdaterOperations(const UpdaterOperations&) = delete;
  UpdaterOperations& operator=(const UpdaterOperations&) = delete;

  // Runs `operation` (the name after "plugin:updater|") on the runtime's
  // blocking pool and calls `reply` once from there with compact JSON or the
  // error text; after a successful install, the restart hook follows the
  // reply. The caller has checked the page's grant.
  void start(AsyncRuntime& runtime, std::string operation, app::PageReply reply) override;

 private:
  using Answer = Result<nlohmann::ordered_json, UpdaterOperationError>;
  // `installed` is set when the new program is in place and the restart is due.
  Answer execute(std::string_view operation, bool& installed);
  Answer check();
  Answer download();
  Answer install(bool& installed);

  Result<updater::UpdaterConfig, updater::UpdaterError> config_;
  std::unique_ptr<platform::HttpClient> client_;
  updater::RestartHook restart_;

  std::mutex mutex_;  // guards the two below; never held across the network
  std::optional<updater::UpdateCheck> last_check_;
  std::optional<updater::DownloadedUpdate> downloaded_;
  // One install at a time, so that two calls cannot both restart.
  std::mutex install_mutex_;
};

}  // namespace sorvanelle::shell
