#pragma once
// The page's commands over the settings store, and whether the logon task
// started the program.

#include "commands/dispatcher.h"

namespace sorvanelle {

// get_settings: the settings record, or the store's error text.
void get_settings_command(DispatchContext& context, CommandCall& call);

// save_settings {"settings": AppSettings}: writes the file, then brings the
// network policy and the tray in line with the saved record and whether the
// core runs; answers the record as saved.
void save_settings_command(DispatchContext& context, CommandCall& call);

// is_autostart_launch: true or false.
void is_autostart_launch_command(DispatchContext& context, CommandCall& call);

}  // namespace sorvanelle
