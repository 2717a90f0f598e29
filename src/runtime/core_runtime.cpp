#include "runtime/core_runtime.h"

#include <chrono>
#include <system_error>
#include <thread>

#include "base/path_text.h"
#include "base/utf8.h"
#include "base/white_space.h"
#include "config_builder/config_error.h"
#include "core/core_binary.h"
#include "core/core_manifest.h"
#include "core/core_paths.h"
#include "core/launch_plan.h"
#include "runtime/crash_point.h"
#include "runtime/geo_data.h"
#include "runtime/local_endpoint.h"
#include "runtime/orphan_cores.h"
#include "runtime/proxy_backup_file.h"
#include "runtime/proxy_health.h"
#include "runtime/system_proxy.h"

namespace sorvanelle {
namespace {

using namespace std::chrono_literals;

constexpr auto kConfigTestLimit = 20s;
constexpr auto kExitCheckDelay = 350ms;
constexpr auto kReadyLimit = 2s;
// After a kill the process ends at once; a bound keeps a wedged one from
// holding the runtime lock (and so the tray's Exit) forever.
constexpr auto kEndWaitLimit = 20s;

RuntimeError spawn_failed(std::string detail) {
  return RuntimeError{RuntimeErrorKind::SpawnFailed, std::move(detail)};
}

void end_child(platform::ChildProcess& child) {
  (void)child.terminate();
  (void)child.wait(kEndWaitLimit);
}

std::string output_text(const std::string& bytes) {
  return std::string(trim_white_space(decode_utf8_lossy(bytes)));
}

// "mihomo.exe; checked: <path> (<status>); ..." for the error of a start
// without an accepted core program.
std::string candidate_report(App& app, CoreManifest manifest) {
  std::string report = "mihomo.exe";
  const auto candidates = core_binary_candidates(app);
  if (candidates.empty()) return report + "; no candidate paths were generated";
  report += "; checked: ";
  bool first = true;
  for (const auto& candidate : candidates) {
    std::string status;
    std::error_code ec;
    if (!std::filesystem::exists(candidate, ec)) {
      status = "file missing";
    } else {
      auto check = verify_core_binary(candidate, manifest);
      if (!check) {
        status = "exists, manifest error: " + check.error() + ", rejected";
      } else if (*check == CoreBinaryCheck::Accepted) {
        status = "exists, manifest ok, accepted";
      } else {
        status = "exists, manifest mismatch, rejected";
      }
    }
    if (!first) report += "; ";
    first = false;
    report += path_text(candidate) + " (" + status + ")";
  }
  return report;
}

CoreRuntimeStatus stopped_status(std::string message) {
  CoreRuntimeStatus status;
  status.core = "none";
  status.mode = "none";
  status.message = std::move(message);
  return status;
}

CoreRuntimeStatus ended_status(const ManagedRuntime& runtime, std::string message) {
  CoreRuntimeStatus status;
  status.core = runtime.core;
  status.mode = runtime.mode;
  status.host_id = runtime.host_id;
  status.log_path = runtime.log_path;
  status.message = std::move(message);
  return status;
}

struct RuntimeLog {
  std::filesystem::path path;
  std::unique_ptr<platform::ChildOutput> file;  // open for the core's output
};

// Starts the runtime log afresh with its first line; the core appends to it.
Result<RuntimeLog, RuntimeError> start_runtime_log(App& app, const std::string& mode,
                                                   const std::string& host_id,
                                                   const std::filesystem::path& config) {
  auto log = runtime_log_path(app);
  if (!log) return fail(RuntimeError{RuntimeErrorKind::LogFailed, std::move(log).error()});
  const std::string line = "SorvanelleVPN starting mihomo mode=" + mode + " host_id=" + host_id +
                           " config=" + path_text(config) + "\n";
  auto file = platform::start_child_output(*log, line);
  if (!file) return fail(RuntimeError{RuntimeErrorKind::LogFailed, std::move(file).error()});
  return RuntimeLog{std::move(*log), std::move(*file)};
}

// A core launched from a checked program file, past the check that it did
// not exit at once.
struct LaunchedCore {
  std::unique_ptr<platform::ChildProcess> child;
  std::string log_text;
};

// With the state lock held: holds the program file so it cannot change, checks
// its size and digest again on the held file, tests the configuration with
// it, starts the log and launches the core from the held file, then checks
// 350 ms later that it has not exited.
Result<LaunchedCore, RuntimeError> launch_checked_core(App& app, const CoreManifest& manifest,
                                                       const CoreLaunch& launch,
                                                       const std::string& mode,
                                                       const std::string& host_id,
                                                       const std::filesystem::path& dir) {
  // The bytes checked are the bytes run: the file stays held from here until
  // the process created from it runs.
  auto held = platform::hold_program(*launch.binary);
  if (!held) return fail(spawn_failed(held.error()));
  {
    const auto entry = find_manifest_entry(manifest, core_binary_label(*launch.binary));
    auto size = (*held)->size();
    auto digest = (*held)->sha256();
    if (!entry || !size || *size != entry->size || !digest || !digest_matches(*entry, *digest)) {
      return fail(RuntimeError{RuntimeErrorKind::MissingBinary, candidate_report(app, manifest)});
    }
  }

  const std::string config_text = path_text(launch.config);
  auto test = platform::run_held_program(**held, {"-t", "-f", config_text}, kConfigTestLimit);
  if (!test) return fail(spawn_failed(test.error()));
  if (test->exit_code != 0) {
    std::string detail = output_text(test->standard_error);
    if (detail.empty()) detail = output_text(test->standard_output);
    if (detail.empty()) detail = "exit status " + exit_status_text(test->exit_code);
    return fail(RuntimeError{RuntimeErrorKind::InvalidConfig, detail});
  }

  auto log = start_runtime_log(app, mode, host_id, launch.config);
  if (!log) return fail(std::move(log).error());
  const std::string log_text = path_text(log->path);

  const platform::ChildSpec spec{{"-f", config_text, "-d", path_text(dir)}, dir, log->path};
  auto child = app.spawn_core ? app.spawn_core(**held, spec)
                              : platform::spawn_child(**held, spec, *log->file);
  if (!child) return fail(spawn_failed(child.error()));
  held->reset();

  std::this_thread::sleep_for(kExitCheckDelay);
  auto exited = (*child)->poll_exit();
  if (!exited) return fail(spawn_failed(exited.error()));
  if (*exited) {
    return fail(spawn_failed("mihomo exited immediately: " + exit_status_text(**exited) +
                             ". Log: " + log_text));
  }
  return LaunchedCore{std::move(*child), log_text};
}

// PROXY mode, once the core runs: waits for its HTTP port, reads the user's
// proxy values once, writes them to the backup file and only then switches
// the registry. Ends the core on any failure, with the proxy unchanged.
Result<void, RuntimeError> back_up_then_switch(App& app, LaunchedCore& core,
                                               ManagedRuntime& runtime) {
  const std::string& log_text = core.log_text;
  if (!wait_port_ready(local_ports::kHttpProxy, kReadyLimit)) {
    end_child(*core.child);
    return fail(spawn_failed("system HTTP proxy " + std::string(local_ports::kHttpProxyEndpoint) +
                             " did not become ready. Log: " + log_text));
  }
  // The backup is on disk before the registry changes: a crash between the
  // switch and the backup would otherwise lose the user's own settings.
  const auto backup_path = proxy_backup_path(app);
  auto current = read_system_proxy(app);
  if (!current) {
    end_child(*core.child);
    return fail(spawn_failed("mihomo started but Windows system proxy could not be enabled: " +
                             proxy_settings_error_text(current.error()) + ". Log: " + log_text));
  }
  crash_point("after-proxy-read");
  const SystemProxyBackup previous = proxy_values_to_restore(*current);
  if (auto written = write_proxy_backup(backup_path, previous); !written) {
    end_child(*core.child);
    return fail(spawn_failed("Windows system proxy backup failed: " + written.error() +
                             ". Proxy left unchanged. Log: " + log_text));
  }
  crash_point("after-proxy-backup");
  if (auto switched = switch_system_proxy(app, previous); !switched) {
    std::error_code ec;
    std::filesystem::remove(backup_path, ec);
    end_child(*core.child);
    return fail(spawn_failed("mihomo started but Windows system proxy could not be enabled: " +
                             proxy_settings_error_text(switched.error()) + ". Log: " + log_text));
  }
  runtime.backup_path = backup_path;
  runtime.previous_proxy = previous;
  return {};
}

// The one way a core leaves the slot; the caller holds the state lock and the
// slot holds a core. The saved proxy goes back while the core still serves
// it, so no request meets a proxy that is gone; then a core that still runs
// is ended and waited for, bounded.
enum class CoreEnd { Stop, AlreadyExited };
struct TakenRuntime {
  ManagedRuntime runtime;
  std::string proxy_outcome;  // restore_system_proxy's suffix
};
Result<TakenRuntime, RuntimeError> take_runtime(App& app, CoreRuntimeState& state, CoreEnd end) {
  TakenRuntime taken{std::move(*state.running), {}};
  state.running.reset();
  taken.proxy_outcome = restore_system_proxy(app, taken.runtime);
  if (end == CoreEnd::AlreadyExited) return taken;
  if (auto ended = taken.runtime.child->terminate(); !ended) {
    return fail(RuntimeError{RuntimeErrorKind::StopFailed, ended.error()});
  }
  // A core that did not end in time may still run: that is not "stopped".
  if (auto waited = taken.runtime.child->wait(kEndWaitLimit); !waited) {
    return fail(RuntimeError{RuntimeErrorKind::StopFailed, waited.error()});
  }
  return taken;
}

}  // namespace

Result<CoreRuntimeStatus, RuntimeError> start_core(App& app, CoreRuntimeState& state,
                                                   const StartCoreRequest& request) {
  const std::string mode = normalize_core_mode(request.mode);
  const bool proxy_mode = mode == "proxy";
  if (proxy_mode) {
    (void)proxy_health(app, state, StaleProxyRepair::Yes);
    (void)cleanup_orphan_cores(app, state);
  }

  const CoreManifest manifest = core_manifest();
  const CoreLaunch launch = plan_core_launch(app, mode, manifest);
  if (!launch.binary) {
    return fail(RuntimeError{RuntimeErrorKind::MissingBinary, candidate_report(app, manifest)});
  }
  if (!launch.plan.config_exists) {
    return fail(RuntimeError{RuntimeErrorKind::MissingConfig, launch.plan.config_path});
  }

  std::unique_lock<std::mutex> lock(state.lock);
  if (state.running) return fail(RuntimeError{RuntimeErrorKind::AlreadyRunning, ""});

  auto dir = core_dir(app);
  if (!dir) {
    return fail(spawn_failed(
        config_error_text(ConfigError{ConfigErrorKind::AppDataDir, std::move(dir).error()})));
  }
  copy_missing_geo_data(app, *dir);

  auto core = launch_checked_core(app, manifest, launch, mode, request.host_id, *dir);
  if (!core) return fail(std::move(core).error());
  const std::uint32_t pid = core->child->pid();

  ManagedRuntime runtime;
  runtime.core = "mihomo";
  runtime.mode = mode;
  runtime.host_id = request.host_id;
  runtime.log_path = core->log_text;
  if (proxy_mode) {
    if (auto switched = back_up_then_switch(app, *core, runtime); !switched) {
      return fail(std::move(switched).error());
    }
  }

  runtime.child = std::move(core->child);
  state.running = std::move(runtime);
  lock.unlock();

  if (app.settings_effects) {
    app.settings_effects->apply_network_policy(true);
    app.settings_effects->refresh_tray_menu(true);
  }

  CoreRuntimeStatus status;
  status.core = "mihomo";
  status.mode = mode;
  status.host_id = request.host_id;
  status.running = true;
  status.pid = pid;
  status.log_path = core->log_text;
  status.system_proxy_enabled = proxy_mode;
  if (proxy_mode) status.proxy_endpoint = std::string(local_ports::kHttpProxyEndpoint);
  status.message = proxy_mode ? "Mihomo started in PROXY mode and Windows system proxy is enabled"
                              : "Mihomo started in TUN mode and TUN inbound is ready";
  return status;
}

Result<CoreRuntimeStatus, RuntimeError> stop_runtime(App& app, CoreRuntimeState& state) {
  std::lock_guard<std::mutex> lock(state.lock);
  if (!state.running) return stopped_status("runtime already stopped");
  auto taken = take_runtime(app, state, CoreEnd::Stop);
  if (!taken) return fail(std::move(taken).error());
  return ended_status(taken->runtime, "runtime stopped" + taken->proxy_outcome);
}

CoreRuntimeStatus check_runtime(App& app, CoreRuntimeState& state) {
  std::lock_guard<std::mutex> lock(state.lock);
  if (!state.running) return stopped_status("runtime stopped");
  ManagedRuntime& runtime = *state.running;

  auto exited = runtime.child->poll_exit();
  if (!exited || *exited) {
    // Already ended, or beyond telling: the slot is emptied all the same, and
    // nothing is sent to a process id the system may have given away.
    auto taken = take_runtime(app, state, CoreEnd::AlreadyExited);
    const std::string& suffix = taken->proxy_outcome;
    const std::string message =
        !exited ? "failed to check runtime process: " + exited.error() + suffix
                : taken->runtime.core + " exited: " + exit_status_text(**exited) + suffix;
    return ended_status(taken->runtime, message);
  }

  CoreRuntimeStatus status;
  status.core = runtime.core;
  status.mode = runtime.mode;
  status.host_id = runtime.host_id;
  status.running = true;
  status.pid = runtime.child->pid();
  status.log_path = runtime.log_path;
  status.message = runtime.core + " is managed by SorvanelleVPN";
  status.system_proxy_enabled = runtime.previous_proxy.has_value();
  if (status.system_proxy_enabled)
    status.proxy_endpoint = std::string(local_ports::kHttpProxyEndpoint);
  return status;
}

}  // namespace sorvanelle
