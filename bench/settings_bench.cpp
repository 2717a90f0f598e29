// The settings file is read on every use (the tray reads it on every status
// query of the page), and inline commands hold the event loop while they run:
// both must stay far below a frame.

#include <benchmark/benchmark.h>

#include <filesystem>

#include "base/json_reader.h"
#include "commands/dispatcher.h"
#include "platform/paths.h"
#include "settings/settings_store.h"

namespace sorvanelle {
namespace {

struct BenchApp {
  BenchApp() {
    root = platform::temp_dir() / ("sorvanelle-bench-" + std::to_string(std::rand()));
    std::filesystem::create_directories(root);
    app.roaming_app_data_dir = [this]() -> Result<std::filesystem::path, std::string> {
      return root;
    };
    app.settings_effects = &effects;
    AppSettings s = default_settings();
    s.subscription_url = "https://sub.sorvanelle.test/s/0123456789abcdef";
    s.custom_direct_domains = std::vector<std::string>(20, "intranet.example.test");
    (void)save_settings_file(app, s);
  }
  ~BenchApp() { std::filesystem::remove_all(root); }

  std::filesystem::path root;
  NoSettingsEffects effects;
  App app;
  CoreRuntimeState state;
  AsyncRuntime runtime;
};

void BM_LoadSettings(benchmark::State& state) {
  BenchApp b;
  for (auto _ : state) {
    auto loaded = load_settings(b.app);
    benchmark::DoNotOptimize(loaded);
  }
}
BENCHMARK(BM_LoadSettings);

void BM_SaveSettings(benchmark::State& state) {
  BenchApp b;
  AppSettings s = default_settings();
  for (auto _ : state) {
    auto saved = save_settings_file(b.app, s);
    benchmark::DoNotOptimize(saved);
  }
}
BENCHMARK(BM_SaveSettings);

void BM_DispatchInlineGetSettings(benchmark::State& state) {
  BenchApp b;
  DispatchContext context{b.app, b.state, b.runtime};
  JsonValue payload;
  payload.kind = JsonValue::Kind::Object;
  std::string answer;
  for (auto _ : state) {
    CommandCall call{"get_settings", payload, "main",
                     Responder([&answer](bool, std::string json) { answer = std::move(json); })};
    invoke_handler(context, call);
    benchmark::DoNotOptimize(answer);
  }
}
BENCHMARK(BM_DispatchInlineGetSettings);

void BM_DispatchUnknownName(benchmark::State& state) {
  BenchApp b;
  DispatchContext context{b.app, b.state, b.runtime};
  JsonValue payload;
  payload.kind = JsonValue::Kind::Object;
  for (auto _ : state) {
    CommandCall call{"export_diagnostics_x", payload, "main", Responder([](bool, std::string) {})};
    benchmark::DoNotOptimize(invoke_dispatch(context, call));
  }
}
BENCHMARK(BM_DispatchUnknownName);

}  // namespace
}  // namespace sorvanelle
