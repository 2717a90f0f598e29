#pragma once
// The page's Telegram sign-in and profile commands; each runs as a task.

#include "commands/dispatcher.h"

namespace sorvanelle {

void create_tg_auth_session_command(DispatchContext& context, CommandCall& call);
// poll_tg_auth_status {"token"}
void poll_tg_auth_status_command(DispatchContext& context, CommandCall& call);
// get_telegram_profile {"shortUuid"}
void get_telegram_profile_command(DispatchContext& context, CommandCall& call);

}  // namespace sorvanelle
