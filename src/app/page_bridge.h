#pragma once
// The page's one channel to the native side, the same in every desktop shell.
// The page sends the text JSON.stringify({command, args}) and gets one answer:
// on success the compact JSON text of the result (the page parses it: a
// JavaScript object handed over by the web view would lose the order of its
// keys), on failure the plain error text. "plugin:..." names are shell
// operations under the page's grant; every other name goes to the command
// dispatcher. Nothing runs for a message that does not come from our own page.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/app_context.h"
#include "app/page_permissions.h"
#include "app/window_operations.h"
#include "base/json_value.h"
#include "base/result.h"
#include "commands/async_runtime.h"
#include "commands/dispatcher.h"

namespace sorvanelle::app {

// The name the page sends to: window.webkit.messageHandlers.sorvanelle.
inline constexpr const char* kMessageHandlerName = "sorvanelle";

struct PageMessage {
  std::string command;
  JsonValue args;  // always an object
};

// "invalid message: ..." when the text is not {"command": text, "args": object}
// (args may be left out or null).
Result<PageMessage, std::string> read_page_message(std::string_view text);

// Takes the one answer of a call; may be called from any thread. The text is
// whole: it may hold any byte, NUL included.
using PageReply = std::function<void(bool ok, std::string text)>;

// The granted updater operations, where the program carries an updater.
class PageUpdater {
 public:
  virtual ~PageUpdater() = default;
  // Runs `operation` (the name after "plugin:updater|") off the event loop
  // and answers once through `reply`. The caller has checked the grant.
  virtual void start(AsyncRuntime& runtime, std::string operation, PageReply reply) = 0;
};

// The operation of a "plugin:updater|<operation>" name; nothing for any other.
std::optional<std::string_view> updater_operation_of(std::string_view command);

struct BridgeTargets {
  const AppContext& context;
  WindowControl& window;
  DispatchContext& dispatch;
  // Without it the updater operations answer that this program does not
  // carry them.
  PageUpdater* updater = nullptr;
};

// Runs on the event loop's thread. `origin` is Local only when the shell has
// seen that the sender is our own page in the window "main"; any other sender
// is refused before the message is even read for its command's effect.
void handle_page_message(BridgeTargets& targets, std::string_view text, Origin origin,
                         PageReply reply);

// The refusal a sender other than our own page gets.
std::string refused_sender_text(std::string_view command);

// The dispatcher answers a failure as a JSON string; the page gets its text.
std::string failure_text(const std::string& json);

// For a channel that takes only NUL-terminated text: each NUL becomes U+2400
// (the visible sign for it), so nothing after it is lost.
std::string without_nul(std::string text);

// The script that hands an event to the page's listeners of "sorvanelle:event".
std::string page_event_script(std::string_view event);

}  // namespace sorvanelle::app
