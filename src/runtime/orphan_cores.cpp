#include "runtime/orphan_cores.h"

#include <algorithm>

#include "base/ascii_case.h"
#include "base/path_text.h"
#include "base/utf8.h"
#include "base/white_space.h"
#include "build_settings.h"
#include "platform/tool_runner.h"
#include "runtime/core_runtime.h"
#include "settings/settings_store.h"

namespace sorvanelle {
namespace {

constexpr std::string_view kCoreImageName = "mihomo.exe";

// Only ASCII letters are folded. The marks we add are ASCII, and the folder
// mark and the image path go through the same fold, so a non-ASCII folder
// name still matches the path it is part of.
std::filesystem::path app_data_or_temp(App& app) {
  auto app_data = resolve_app_data_dir(app);
  if (app_data) return std::move(*app_data);
  const std::filesystem::path temp = app.temp_dir ? app.temp_dir() : std::filesystem::path();
  return temp / "SorvanelleVPN";
}

std::string reason_text(std::string_view bytes) {
  return std::string(trim_white_space(decode_utf8_lossy(bytes)));
}

// taskkill explains a refusal on standard error; some versions print it on
// standard output instead.
std::string taskkill_reason(const platform::ToolOutput& output) {
  std::string reason = reason_text(output.standard_error);
  if (reason.empty()) reason = reason_text(output.standard_output);
  return reason;
}

}  // namespace

std::vector<std::string> core_process_marks(App& app) {
  return {ascii_lower(path_text(app_data_or_temp(app))), ascii_lower(build::kAppIdentifier),
          "mihomo-proxy.yaml", "mihomo-tun.yaml", "sorvanelle"};
}

bool is_app_core_image(std::string_view image_path, const std::vector<std::string>& marks) {
  const std::string path = ascii_lower(decode_utf8_lossy(image_path));
  if (!path.ends_with(kCoreImageName)) return false;
  // An empty mark is contained in every path and would claim every core on
  // the machine.
  return std::ranges::any_of(marks, [&path](const std::string& mark) {
    return !mark.empty() && path.find(mark) != std::string::npos;
  });
}

std::vector<std::uint32_t> find_app_core_process(const std::vector<platform::ProcessEntry>& entries,
                                                 const std::vector<std::string>& marks) {
  std::vector<std::uint32_t> pids;
  for (const auto& entry : entries) {
    if (entry.pid != 0 && is_app_core_image(entry.image_path, marks)) pids.push_back(entry.pid);
  }
  return pids;
}

std::vector<std::uint32_t> scan_core_processes(App& app) {
  if (app.processes == nullptr) return {};
  return find_app_core_process(app.processes->list(), core_process_marks(app));
}

OrphanCleanupResult cleanup_orphan_cores(App& app, CoreRuntimeState& state) {
  const CoreRuntimeStatus status = check_runtime(app, state);
  std::vector<std::uint32_t> pids = scan_core_processes(app);
  if (status.pid) std::erase(pids, *status.pid);

  OrphanCleanupResult result;
  const std::vector<std::string> marks = core_process_marks(app);
  for (const std::uint32_t pid : pids) {
    const std::string id = std::to_string(pid);
    // Ids are reused: between the scan and now the process may have ended
    // and its id gone to another program, which must never be ended.
    auto image = app.processes->image_path(pid);
    if (!image || !is_app_core_image(*image, marks)) continue;

    if (app.tools == nullptr) {
      result.failed.push_back(id + ": no tool runner in this application");
      continue;
    }
    auto ended = app.tools->run("taskkill", {"/PID", id, "/T", "/F"});
    if (!ended) {
      result.failed.push_back(id + ": " + ended.error());
    } else if (ended->exit_code == 0) {
      result.killed_pids.push_back(pid);
    } else {
      result.failed.push_back(id + ": " + taskkill_reason(*ended));
    }
  }
  result.health = proxy_health(app, state, StaleProxyRepair::No);
  return result;
}

}  // namespace sorvanelle
