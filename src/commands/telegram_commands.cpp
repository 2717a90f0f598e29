#include "commands/telegram_commands.h"

#include "commands/command_args.h"
#include "subscription/telegram_account.h"

namespace sorvanelle {
namespace {

template <typename Record>
void answer(CommandCall& call, Result<Record, std::string> result) {
  if (!result) return call.responder.reject(result.error());
  call.responder.resolve(to_json(*result));
}

}  // namespace

void create_tg_auth_session_command(DispatchContext& context, CommandCall& call) {
  answer(call, create_tg_auth_session(context.app));
}

void poll_tg_auth_status_command(DispatchContext& context, CommandCall& call) {
  auto token = read_argument<std::string>(call, "token");
  if (!token) return call.responder.reject(token.error());
  answer(call, poll_tg_auth_status(context.app, *token));
}

void get_telegram_profile_command(DispatchContext& context, CommandCall& call) {
  auto short_uuid = read_argument<std::string>(call, "shortUuid");
  if (!short_uuid) return call.responder.reject(short_uuid.error());
  answer(call, get_telegram_profile(context.app, *short_uuid));
}

}  // namespace sorvanelle
