#include "shell/updater_operations.h"

#include "base/json_writer.h"
#include "platform/paths.h"

namespace sorvanelle::shell {
namespace {

using Json = nlohmann::ordered_json;

UpdaterOperationError updater_failure(updater::UpdaterError error) {
  return {UpdaterOperationError::Kind::Updater, "", std::move(error)};
}

constexpr std::string_view kUpdaterPrefix = "plugin:updater|";

}  // namespace

std::string updater_operation_error_text(const UpdaterOperationError& error) {
  switch (error.kind) {
    case UpdaterOperationError::Kind::NotChecked:
      return "no update to download: check for one first";
    case UpdaterOperationError::Kind::NotDownloaded:
      return "no update to install: download one first";
    case UpdaterOperationError::Kind::Unknown:
      return std::string(kUpdaterPrefix) + error.operation + " is not available in this program";
    case UpdaterOperationError::Kind::Updater:
      return updater::updater_error_text(error.updater);
  }
  return updater::updater_error_text(error.updater);
}

updater::InstallTarget running_program_target() {
  updater::InstallTarget target;
  target.method = updater::InstallMethod::ReplaceProgram;
  // Left empty when the system cannot say: the install then refuses the
  // empty path rather than writing anywhere else.
  if (auto program = platform::executable_path()) target.program_path = std::move(*program);
  return target;
}

UpdaterOperations::UpdaterOperations(UpdaterSetup setup)
    : config_(updater::updater_config_from_settings(setup.settings, setup.current_version,
                                                    std::move(setup.target))),
      client_(std::move(setup.client)),
      restart_(std::move(setup.restart)) {}

void UpdaterOperations::start(AsyncRuntime& runtime, std::string operation, app::PageReply reply) {
  // The blocking pool, not a task worker: a package download may take
  // minutes and must not hold back the page's task commands.
  (void)runtime.spawn_blocking([this, operation = std::move(operation), reply = std::move(reply)] {
    bool installed = false;
    auto answer = execute(operation, installed);
    if (!answer) {
      reply(false, updater_operation_error_text(answer.error()));
    } else if (auto text = to_compact_text(*answer); !text) {
      reply(false, text.error());
    } else {
      reply(true, std::move(*text));
    }
    // After the reply, so the page hears that the install went through
    // before the program goes away.
    if (installed && restart_) restart_();
  });
}

UpdaterOperations::Answer UpdaterOperations::execute(std::string_view operation, bool& installed) {
  if (!config_) return fail(updater_failure(config_.error()));
  if (operation == "check") return check();
  if (operation == "download") return download();
  if (operation == "install") return install(installed);
  if (operation == "download_and_install") {
    if (auto downloaded = download(); !downloaded) return downloaded;
    return install(installed);
  }
  return fail(
      UpdaterOperationError{UpdaterOperationError::Kind::Unknown, std::string(operation), {}});
}

UpdaterOperations::Answer UpdaterOperations::check() {
  auto found = updater::check_for_update(*config_, *client_);
  std::lock_guard lock(mutex_);
  if (!found) {
    if (found.error().kind != updater::UpdaterErrorKind::NotNewer) {
      return fail(updater_failure(std::move(found).error()));
    }
    // The host no longer offers anything newer (a release withdrawn, say):
    // what an earlier check found is not installed any more either.
    last_check_.reset();
    downloaded_.reset();
    return Json(nullptr);
  }
  if (downloaded_ && downloaded_->version != found->version) downloaded_.reset();
  last_check_ = *found;
  return updater::update_check_to_json(*found);
}

UpdaterOperations::Answer UpdaterOperations::download() {
  std::optional<updater::UpdateCheck> check;
  {
    std::lock_guard lock(mutex_);
    check = last_check_;
  }
  if (!check) return fail(UpdaterOperationError{UpdaterOperationError::Kind::NotChecked, "", {}});
  auto update = updater::download_update(*config_, *check, *client_);
  if (!update) return fail(updater_failure(std::move(update).error()));
  std::lock_guard lock(mutex_);
  downloaded_ = std::move(*update);
  return Json(nullptr);
}

UpdaterOperations::Answer UpdaterOperations::install(bool& installed) {
  std::lock_guard one_at_a_time(install_mutex_);
  std::optional<updater::DownloadedUpdate> update;
  {
    std::lock_guard lock(mutex_);
    if (!downloaded_) {
      return fail(UpdaterOperationError{UpdaterOperationError::Kind::NotDownloaded, "", {}});
    }
    // Taken out: a second install call finds nothing and cannot restart again.
    update = std::move(downloaded_);
    downloaded_.reset();
  }
  // The restart waits for the reply (see start).
  auto done = updater::install_update(*config_, *update, nullptr);
  if (!done) {
    std::lock_guard lock(mutex_);
    // Nothing of the target changed, so the same package may be tried again.
    if (!downloaded_) downloaded_ = std::move(update);
    return fail(updater_failure(std::move(done).error()));
  }
  installed = true;
  return Json(nullptr);
}

}  // namespace sorvanelle::shell
