/*
 * Turns one text message from the page into exactly one path of work and hands its reply on.
 * handle_page_message parses the text, refuses senders that are not Local, then splits shell
 * operations from commands for the dispatcher. A granted updater operation leaves the event loop
 * through targets.updater, and the other shell operations run in place and answer before the
 * function returns. The remaining functions shape what goes back: errors as plain text, events as
 * a script.
 */
#include "app/page_bridge.h"

#include <nlohmann/json.hpp>

#include "base/json_reader.h"
#include "base/json_writer.h"

namespace sorvanelle::app {
namespace {

constexpr std::string_view kUpdaterPrefix = "plugin:updater|";

}  // namespace

Result<PageMessage, std::string> read_page_message(std::string_view text) {
  auto parsed = parse_json(text);
  if (!parsed) return fail("invalid message: " + parsed.error().text());
  if (parsed->kind != JsonValue::Kind::Object)
    return fail(std::string("invalid message: not an object"));
  const JsonValue* command = parsed->find("command");
  if (command == nullptr || command->kind != JsonValue::Kind::String || command->text.empty()) {
    return fail(std::string("invalid message: `command` must be a non-empty text"));
  }
  PageMessage message;
  message.command = command->text;
  // Set before "args" is looked at, so a message that leaves it out, or sends null, still yields
  // an object.
  message.args.kind = JsonValue::Kind::Object;
  if (const JsonValue* args = parsed->find("args"); args != nullptr && !args->is_null()) {
    if (args->kind != JsonValue::Kind::Object) {
      return fail(std::string("invalid message: `args` must be an object"));
    }
    message.args = *args;
  }
  return message;
}

// The result is a view into `command`, so it lives only as long as that text.
// "plugin:updater|check" gives "check"; the bare prefix gives an empty name, which still counts as
// an updater operation.
std::optional<std::string_view> updater_operation_of(std::string_view command) {
  if (!command.starts_with(kUpdaterPrefix)) return std::nullopt;
  return command.substr(kUpdaterPrefix.size());
}

std::string refused_sender_text(std::string_view command) {
  return std::string(command) + " is not allowed for this page";
}

void handle_page_message(BridgeTargets& targets, std::string_view text, Origin origin,
                         PageReply reply) {
  auto message = read_page_message(text);
  if (!message) {
    // Only our own page learns what was wrong with its message; other senders get the fixed
    // refusal.
    reply(false, origin == Origin::Local ? message.error() : refused_sender_text("this message"));
    return;
  }
  // Commands change the network, the settings and the logon task: a page the
  // web view was led to, or a frame inside ours, reaches none of them.
  if (origin != Origin::Local) {
    reply(false, refused_sender_text(message->command));
    return;
  }
  if (is_shell_operation(message->command)) {
    // Off the loop: the updater waits on the network. The grant is checked
    // here as run_shell_operation would, before anything runs.
    if (const auto operation = updater_operation_of(message->command);
        operation && targets.updater != nullptr &&
        may_call(targets.context.page_permissions, message->command, targets.context.window.label,
                 origin)) {
      targets.updater->start(targets.dispatch.runtime, std::string(*operation), std::move(reply));
      return;
    }
    auto result = run_shell_operation(targets.context, targets.window, message->command, origin,
                                      message->args);
    if (!result) {
      reply(false, shell_operation_error_text(result.error()));
      return;
    }
    auto json = to_compact_text(*result);
    if (!json) {
      reply(false, json.error());
      return;
    }
    reply(true, std::move(*json));
    return;
  }
  // The command is copied because targets.dispatch gets it inside the call, while the arguments
  // and the reply are moved and must not be used here afterwards.
  CommandCall call{message->command, std::move(message->args), targets.context.window.label,
                   Responder([reply = std::move(reply)](bool ok, std::string json) {
                     reply(ok, ok ? std::move(json) : failure_text(json));
                   })};
  invoke_handler(targets.dispatch, call);
}

// "\"no route\"" becomes no route; an object, or text that does not parse, is returned unchanged.
std::string failure_text(const std::string& json) {
  auto value = parse_json(json);
  if (value && value->kind == JsonValue::Kind::String) return value->text;
  return json;
}

std::string without_nul(std::string text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == '\0') {
      // The three UTF-8 bytes of U+2400, so "a", NUL, "b" grows from three bytes to five.
      out += "\xE2\x90\x80";
    } else {
      out += c;
    }
  }
  return out;
}

std::string page_event_script(std::string_view event) {
  // dump() escapes the name into a valid JavaScript string literal; a name
  // that is not UTF-8 is replaced rather than breaking the script.
  const std::string name = nlohmann::json(std::string(event))
                               .dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
  return "window.dispatchEvent(new CustomEvent(\"sorvanelle:event\", {detail: {event: " + name +
         ", payload: null}}));";
}

}  // namespace sorvanelle::app
