#pragma once
// The page's one channel to the native side. The page posts the text
// JSON.stringify({command, args}) and gets one answer: on success the compact
// JSON text of the result (the page parses it: a JavaScript object handed over
// by the web view would lose the order of its keys), on failure the plain
// error text. "plugin:..." names are shell operations under the page's grant;
// every other name goes to the command dispatcher.

#include <functional>
#include <string>
#include <string_view>

#include "app/app_context.h"
#include "app/page_permissions.h"
#include "base/json_value.h"
#include "base/result.h"
#include "commands/dispatcher.h"
#include "shell/updater_operations.h"
#include "shell/window_operations.h"

namespace sorvanelle::shell {

// The name the page posts to: window.webkit.messageHandlers.sorvanelle.
inline constexpr const char* kMessageHandlerName = "sorvanelle";

struct PageMessage {
  std::string command;
  JsonValue args;  // always an object
};

// "invalid message: ..." when the text is not {"command": text, "args": object}
// (args may be left out or null).
Result<PageMessage, std::string> read_page_message(std::string_view text);

// Takes the one answer of a call; may be called from any thread.
using PageReply = std::function<void(bool ok, std::string text)>;

struct BridgeTargets {
  const app::AppContext& context;
  WindowControl& window;
  DispatchContext& dispatch;
  // The granted updater operations run here; without it they answer that
  // this program does not carry them.
  UpdaterOperations* updater = nullptr;
};

// Runs on the event loop's thread. `origin` is Local only when the calling
// page is at the page's own origin.
void handle_page_message(BridgeTargets& targets, std::string_view text, app::Origin origin,
                         PageReply reply);

// The dispatcher answers a failure as a JSON string; the page gets its text.
std::string failure_text(const std::string& json);

// The script that hands an event to the page's listeners of "sorvanelle:event".
std::string page_event_script(std::string_view event);

}  // namespace sorvanelle::shell
