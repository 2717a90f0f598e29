#pragma once
// The tools that do more than print their script: each returns its exit code.

#include "invocation.h"

namespace sorvanelle::fake_tools {

// Firewall profile policies and rules, kept in netsh-state.json.
int netsh(const Invocation& call);
// Scheduled tasks by name, kept in schtasks-state.json.
int schtasks(const Invocation& call);
// "/c <command>": runs the "&&" chain, the tools from this same folder.
int cmd(const Invocation& call);
// "/PID <n> [/T] [/F]": ends the processes named. Only when the script asks.
int taskkill(const Invocation& call);
// Writes "<tool>.pid" and waits to be ended.
int hold(const Invocation& call);

}  // namespace sorvanelle::fake_tools
