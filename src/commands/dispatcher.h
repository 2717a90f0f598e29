#pragma once
// The road of a page command: match the name against the command table, obtain
// the command's inputs, run it inline or as a task, answer exactly once.

#include <span>
#include <string_view>

#include "commands/async_runtime.h"
#include "commands/command_call.h"
#include "runtime/core_runtime_state.h"
#include "app_handle/app.h"

namespace sorvanelle {

// What the shell supplies to every command besides its JSON arguments.
struct DispatchContext {
  App& app;
  CoreRuntimeState& state;
  AsyncRuntime& runtime;
};

enum class RunsAs {
  Inline,  // to completion on the event-loop thread, before dispatch returns
  // On the async runtime; answers when it finishes. A body with blocking work
  // (dialogs, shell open, process listing, latency measuring, report writing)
  // hands that part to the runtime's blocking pool itself.
  Task,
};

// Obtains the command's JSON arguments, runs it and answers the call.
using CommandBody = void (*)(DispatchContext& context, CommandCall& call);

struct CommandRow {
  std::string_view name;
  RunsAs runs_as;
  CommandBody body;
};

// The commands this build answers, in the order names are compared.
std::span<const CommandRow> command_table();

// True when the name is in the table: the call has then been answered, or
// handed to a task that will answer it. False leaves the call untouched for
// the shell to reject.
bool invoke_dispatch(DispatchContext& context, CommandCall& call);
// The same over another table (tests drive the task road with their own rows).
bool invoke_dispatch(std::span<const CommandRow> table, DispatchContext& context,
                     CommandCall& call);

// The handler the shell registers: dispatches, and rejects a name that is not
// a command with "Command {name} not found". Always answers the call (except
// for a command that never answers).
void invoke_handler(DispatchContext& context, CommandCall& call);

}  // namespace sorvanelle
