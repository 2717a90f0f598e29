#include "commands/latency_commands.h"

#include <exception>
#include <future>
#include <string>

#include <nlohmann/json.hpp>

#include "commands/command_args.h"
#include "runtime/host_latency.h"

namespace sorvanelle {
void check_prepared_host_latency_command(DispatchContext& context, CommandCall& call) {
  auto request = read_argument<CheckHostLatencyRequest>(call, "request");
  if (!request) return call.responder.reject(request.error());

  auto work = context.runtime.spawn_blocking([&app = context.app, mode = std::move(request->mode)] {
    return prepared_latency_job(app, mode);
  });
  auto joined = join_blocking(work);
  if (!joined) return call.responder.reject(joined.error());
  if (!*joined) return call.responder.reject(runtime_error_text(joined->error()));
  call.responder.resolve(to_json(**joined));
}

void check_hosts_latency_command(DispatchContext& context, CommandCall& call) {
  auto request = read_argument<BatchHostLatencyRequest>(call, "request");
  if (!request) return call.responder.reject(request.error());

  auto work = context.runtime.spawn_blocking(
      [request = std::move(*request)] { return hosts_latency_job(request); });
  auto joined = join_blocking(work);
  if (!joined) return call.responder.reject(joined.error());
  // The workers' own failure is reported like a job that ended abnormally.
  if (!*joined) return call.responder.reject("Task join error: " + joined->error());
  call.responder.resolve(to_json(**joined));
}

}  // namespace sorvanelle
