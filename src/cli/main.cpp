// sorvanelle-cli <command> ['<json args>']
//
// Runs one page command through the real dispatcher, without a window, and
// prints its answer: the compact JSON result on standard output (exit status
// 0), or the error text on standard error (exit status 1). Status 2 is a
// usage error of the tool itself.

#include <cstdio>
#include <future>
#include <string>

#include "app/runtime_effects.h"
#include "app/system_app.h"
#include "base/json_reader.h"
#include "commands/dispatcher.h"
#include "platform/console.h"
#include "platform/paths.h"

namespace {

void print(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fputc('\n', stream);
  std::fflush(stream);
}

int usage() {
  print(stderr, "usage: sorvanelle-cli <command> ['<json args>']");
  return 2;
}

}  // namespace

int main() {
  using namespace sorvanelle;
  platform::use_binary_standard_streams();
  // The arguments as the OS has them (UTF-16 on Windows), converted to UTF-8.
  const auto arguments = platform::process_arguments();
  if (arguments.size() < 2 || arguments.size() > 3) return usage();
  if (!arguments[1] || (arguments.size() == 3 && !arguments[2])) {
    print(stderr, "arguments must be valid Unicode text");
    return 2;
  }

  JsonValue payload;
  payload.kind = JsonValue::Kind::Object;
  if (arguments.size() == 3) {
    auto parsed = parse_json(*arguments[2]);
    if (!parsed) {
      print(stderr, "invalid JSON args: " + parsed.error().text());
      return 2;
    }
    payload = std::move(*parsed);
  }

  App app;
  app::SystemServices services;
  app::use_system_services(app, services);
  app::RuntimeEffects effects(app);
  app.settings_effects = &effects;
  CoreRuntimeState state;
  AsyncRuntime runtime;
  DispatchContext context{app, state, runtime};

  std::promise<std::pair<bool, std::string>> answer;
  auto answered = answer.get_future();
  CommandCall call{*arguments[1], std::move(payload), "main",
                   Responder([&answer](bool ok, std::string json) {
                     answer.set_value({ok, std::move(json)});
                   })};
  invoke_handler(context, call);

  auto [ok, json] = answered.get();
  runtime.drain();
  if (ok) {
    print(stdout, json);
    return 0;
  }
  // Failures are answered as a JSON string; show the text itself.
  auto text = parse_json(json);
  print(stderr, text && text->kind == JsonValue::Kind::String ? text->text : json);
  return 1;
}
