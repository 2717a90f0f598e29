// The configuration builder runs inline on the event loop (prepare) and on up
// to 32 latency workers at once (entries). Target: a whole document composed
// in memory in under 20 microseconds; BM_CopyDocument shows what merely
// copying a document of the same size costs, for scale.

#include <benchmark/benchmark.h>

#include <filesystem>

#include "config_builder/core_document.h"
#include "config_builder/prepare_core_config.h"
#include "config_builder/proxy_entry.h"
#include "platform/paths.h"
#include "app_handle/settings_effects.h"
#include "settings/settings_store.h"

namespace sorvanelle {
namespace {

const char* const kLinks[] = {
    "hysteria2://secret@hy.example.test:443?sni=hy.example.test&obfs=salamander",
    "vless://"
    "0b6e3c1c-2d1b-4c4e-9a5f-8d3e2f1a0b9c@nl.example.test:443?security=reality&pbk=cGJr&sid="
    "01&type=grpc&serviceName=svc&sni=www.example.test&fp=chrome#NL",
    "vless://"
    "0b6e3c1c-2d1b-4c4e-9a5f-8d3e2f1a0b9c@x.example.test:443?security=tls&type=xhttp&path=%2Fx"
    "&extra=%7B%22noSSEHeader%22%3Atrue%2C%22xmux%22%3A%7B%22cMaxReuseTimes%22%3A64%7D%7D",
    "trojan://pass@tr.example.test:443?sni=tr.example.test&alpn=h2%2Chttp%2F1.1",
    R"({"outbounds":[{"protocol":"freedom"},{"protocol":"vless","settings":{"vnext":[{"address":"nl.example.test","port":443,"users":[{"id":"0b6e3c1c"}]}]},"streamSettings":{"security":"reality","network":"grpc","realitySettings":{"publicKey":"k","shortId":"01"},"grpcSettings":{"serviceName":"svc"}}}]})",
};

void BM_BuildProxyEntry(benchmark::State& state) {
  const char* link = kLinks[state.range(0)];
  for (auto _ : state) {
    auto entry = build_proxy_entry(link);
    benchmark::DoNotOptimize(entry);
  }
}
BENCHMARK(BM_BuildProxyEntry)->DenseRange(0, 4)->ArgName("scheme");

CoreDocumentSettings rich_settings() {
  CoreDocumentSettings s;
  s.excluded_apps = std::vector<std::string>{"Telegram.exe", "steam.exe"};
  s.custom_direct_domains = std::vector<std::string>{"domain:corp.test", "full:exact.test",
                                                     "geosite:private", "plain.test"};
  return s;
}

void BM_ComposeDocument(benchmark::State& state) {
  const std::string entry = *build_proxy_entry(kLinks[1]);
  const CoreDocumentSettings settings = rich_settings();
  for (auto _ : state) {
    std::string doc = compose_core_document(CoreDocumentInputs{
        "tun", "0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9", entry, kLinks[1], settings});
    benchmark::DoNotOptimize(doc);
  }
}
BENCHMARK(BM_ComposeDocument);

void BM_CopyDocument(benchmark::State& state) {
  const std::string doc = compose_core_document(
      CoreDocumentInputs{"tun", "0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9",
                         *build_proxy_entry(kLinks[1]), kLinks[1], rich_settings()});
  state.counters["bytes"] = static_cast<double>(doc.size());
  for (auto _ : state) {
    std::string copy = doc;
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_CopyDocument);

void BM_PrepareCoreConfigWithFileWrite(benchmark::State& state) {
  const auto root =
      platform::temp_dir() / ("sorvanelle-bench-prepare-" + std::to_string(std::rand()));
  NoSettingsEffects effects;
  App app;
  app.roaming_app_data_dir = [root]() -> Result<std::filesystem::path, std::string> {
    return root;
  };
  app.temp_dir = [root] { return root; };
  app.settings_effects = &effects;
  AppSettings settings = default_settings();
  settings.excluded_apps = std::vector<std::string>{"Telegram.exe"};
  (void)save_settings_file(app, settings);
  const PrepareCoreConfigRequest request{"tun", "nl-1", "NL", kLinks[1]};
  for (auto _ : state) {
    auto prepared = prepare_core_config(app, request);
    benchmark::DoNotOptimize(prepared);
  }
  std::filesystem::remove_all(root);
}
BENCHMARK(BM_PrepareCoreConfigWithFileWrite);

}  // namespace
}  // namespace sorvanelle
