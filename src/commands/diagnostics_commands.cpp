#include "commands/diagnostics_commands.h"

#include <exception>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "commands/command_args.h"
#include "platform/file_dialog.h"
#include "runtime/diagnostics_report.h"
#include "runtime/runtime_log.h"

namespace sorvanelle {
namespace {

constexpr std::size_t kPageLogLines = 80;

}  // namespace

void get_runtime_log_command(DispatchContext& context, CommandCall& call) {
  call.responder.resolve(to_json(read_runtime_log(context.app, kPageLogLines)));
}

void export_diagnostics_command(DispatchContext& context, CommandCall& call) {
  auto now = read_argument<std::string>(call, "now");
  if (!now) return call.responder.reject(now.error());

  // The dialog, the tools and the write run on one pool thread; the Win32
  // dialog sets up its own COM apartment there.
  auto job = context.runtime.spawn_blocking([&app = context.app, now = std::move(*now)] {
    return export_diagnostics_job(app, now, &platform::pick_save_file);
  });
  auto joined = join_blocking(job);
  if (!joined) return call.responder.reject(joined.error());
  const auto& result = *joined;
  if (!result) return call.responder.reject(result.error());
  if (!*result) return call.responder.resolve(nullptr);
  call.responder.resolve(**result);
}

}  // namespace sorvanelle
