#include "commands/subscription_commands.h"

#include "commands/command_args.h"
#include "subscription/subscription_fetch.h"

namespace sorvanelle {

void fetch_subscription_command(DispatchContext& context, CommandCall& call) {
  auto request = read_argument<FetchSubscriptionRequest>(call, "request");
  if (!request) return call.responder.reject(request.error());
  auto result = fetch_subscription(context.app, *request);
  if (!result) return call.responder.reject(result.error());
  call.responder.resolve_text(std::move(*result));
}

}  // namespace sorvanelle
