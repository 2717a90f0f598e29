// build_host_list runs once per subscription fetch, on a whole body that may
// hold thousands of servers. Targets (reported, not asserted): 10,000 share
// links (about 5 MB) in under 40 ms on one core, and at most 5 times the
// floor, which is what merely finding and touching every line of the same
// body costs (plus the base64 decoding where the body is base64). Each
// HostList benchmark measures its floor once itself and reports the ratio as
// the counter floor_ratio; the HostListFloor benchmarks show the floors.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_reader.h"
#include "subscription/host_list.h"
#include "subscription/text_decoders.h"
#include "subscription_corpus.h"

namespace sorvanelle {
namespace {

constexpr std::uint64_t kSeed = 0x5EED'0103;
constexpr std::size_t kCount = 10'000;

struct Body {
  std::string text;
  std::vector<HostLabel> labels;
  bool base64 = false;
};

const Body& share_links() {
  static const Body body{bench::share_link_body(kSeed, kCount), {}, false};
  return body;
}

const Body& share_links_base64() {
  static const Body body{bench::base64_body(share_links().text), {}, true};
  return body;
}

const Body& json_hosts() {
  static const Body body{bench::json_host_body(kSeed, kCount), {}, false};
  return body;
}

// The labels are collected once: the fetch collects them from the second
// response before it builds the list.
const Body& xray_with_labels() {
  static const Body body = [] {
    bench::XrayCorpus corpus = bench::xray_corpus(kSeed, kCount);
    return Body{std::move(corpus.config), collect_host_labels(corpus.labels), false};
  }();
  return body;
}

const Body& clash_proxies() {
  static const Body body{bench::clash_body(kSeed, kCount), {}, false};
  return body;
}

// Finds every line and reads one byte of it and its length, so that the
// compiler cannot skip the scan.
std::size_t touch_lines(std::string_view text) {
  std::size_t touched = 0;
  while (true) {
    const std::size_t feed = text.find('\n');
    const std::string_view line = text.substr(0, feed);
    if (!line.empty()) touched += line.size() + static_cast<unsigned char>(line.front());
    if (feed == std::string_view::npos) break;
    text.remove_prefix(feed + 1);
  }
  return touched;
}

std::size_t floor_pass(const Body& body) {
  if (!body.base64) return touch_lines(body.text);
  const auto decoded = decode_base64_lenient(body.text);
  return decoded ? touch_lines(*decoded) : 0;
}

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The best of a few timed passes: the floor is a lower bound, so noise should
// only ever make it look slower, never faster.
template <typename Pass>
double best_seconds(Pass pass) {
  double best = 1e9;
  for (int i = 0; i < 7; ++i) {
    const auto start = Clock::now();
    benchmark::DoNotOptimize(pass());
    best = std::min(best, seconds_since(start));
  }
  return best;
}

void run_host_list(benchmark::State& state, const Body& body) {
  const double floor = best_seconds([&] { return floor_pass(body); });
  std::size_t hosts = 0;
  const auto start = Clock::now();
  for (auto _ : state) {
    auto list = build_host_list(body.text, body.labels);
    hosts = list.size();
    benchmark::DoNotOptimize(list);
  }
  const double per_iteration = seconds_since(start) / static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(body.text.size()));
  state.counters["hosts"] = static_cast<double>(hosts);
  state.counters["body_MB"] = static_cast<double>(body.text.size()) / 1e6;
  state.counters["floor_ratio"] = per_iteration / floor;
  // For JSON bodies, also against one pass of the strict reader: how much of
  // the time is the reading itself and how much what is built from it.
  if (const char first = body.text.empty() ? '\0' : body.text.front();
      first == '{' || first == '[') {
    const double parse = best_seconds([&] { return parse_json(body.text).has_value(); });
    state.counters["parse_ratio"] = per_iteration / parse;
  }
}

void run_floor(benchmark::State& state, const Body& body) {
  for (auto _ : state) benchmark::DoNotOptimize(floor_pass(body));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(body.text.size()));
}

void BM_HostList_ShareLinks(benchmark::State& state) {
  run_host_list(state, share_links());
}
void BM_HostList_ShareLinksBase64(benchmark::State& state) {
  run_host_list(state, share_links_base64());
}
void BM_HostList_JsonHosts(benchmark::State& state) {
  run_host_list(state, json_hosts());
}
void BM_HostList_XrayWithLabels(benchmark::State& state) {
  run_host_list(state, xray_with_labels());
}
void BM_HostList_ClashProxies(benchmark::State& state) {
  run_host_list(state, clash_proxies());
}

void BM_HostListFloor_ShareLinks(benchmark::State& state) {
  run_floor(state, share_links());
}
void BM_HostListFloor_ShareLinksBase64(benchmark::State& state) {
  run_floor(state, share_links_base64());
}
void BM_HostListFloor_JsonHosts(benchmark::State& state) {
  run_floor(state, json_hosts());
}
void BM_HostListFloor_XrayWithLabels(benchmark::State& state) {
  run_floor(state, xray_with_labels());
}
void BM_HostListFloor_ClashProxies(benchmark::State& state) {
  run_floor(state, clash_proxies());
}

BENCHMARK(BM_HostList_ShareLinks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostList_ShareLinksBase64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostList_JsonHosts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostList_XrayWithLabels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostList_ClashProxies)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostListFloor_ShareLinks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostListFloor_ShareLinksBase64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostListFloor_JsonHosts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostListFloor_XrayWithLabels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostListFloor_ClashProxies)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sorvanelle
