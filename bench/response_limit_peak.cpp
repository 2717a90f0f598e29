// Peak memory of a subscription fetch whose host sends far more than the
// body limit. Not a Google Benchmark: the figure is the process's peak
// resident size (getrusage), which only a process that does nothing else
// measures honestly. Target: the fetch fails with the size error and the
// peak grows by at most 1.5 times the 32 MiB limit over the start (a body
// buffer that doubled past the limit, or was copied whole once more, fails it).
//
//   cmake --build --preset linux --target response-limit-peak
//   build/linux/bench/response-limit-peak [MiB sent, default 600]
//
// The vendor stand-in (python3, a process of its own) streams the body, made
// while it is sent, so only the client's memory is counted here.

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "support/command_harness.h"
#include "support/vendor_stand_in.h"

namespace {

constexpr double kLimitMiB = 32;
constexpr double kAllowedGrowth = 1.5 * kLimitMiB;

double peak_mib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // KiB on Linux
}

}  // namespace

int main(int argc, char** argv) {
  using namespace sorvanelle;
  const unsigned long long sent_mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 600;

  test::VendorStandIn vendor({"sub3.sorvanelle.test", "localhost"});
  if (!vendor.started()) {
    std::fprintf(stderr, "the vendor stand-in did not start: %s\n", vendor.problem().c_str());
    return 2;
  }
  const struct {
    const char* name;
    bool chunked;
  } runs[] = {{"chunked (size learnt while reading)", true}, {"announced Content-Length", false}};

  int failures = 0;
  for (const auto& run : runs) {
    test::VendorRoute route = test::vendor_route("sub3.sorvanelle.test", "/s/huge");
    route.fill_bytes = sent_mib * 1024 * 1024;
    route.chunked = run.chunked;
    vendor.set_routes({route});

    test::CommandHarness h;
    h.app.adjust_vendor_client = [&vendor](platform::HttpClientOptions& options) {
      options.deadline = std::chrono::seconds(120);
      vendor.configure(options);
    };
    const double before = peak_mib();
    const test::Answer answer =
        h.call("fetch_subscription",
               nlohmann::json{
                   {"request", {{"url", "https://sub3.sorvanelle.test/s/huge"}, {"mode", "tun"}}}}
                   .dump());
    const double after = peak_mib();

    const std::string expected =
        test::string_answer("subscription request failed: response larger than 32 MiB");
    const bool refused = !answer.ok && answer.json == expected;
    const bool bounded = after - before <= kAllowedGrowth;
    std::printf(
        "%s: %llu MiB sent, answer %s\n  peak RSS %.1f MiB before, %.1f MiB after (growth %.1f "
        "MiB, allowed %.0f MiB = 1.5 x the %.0f MiB limit): %s\n",
        run.name, sent_mib, answer.json.c_str(), before, after, after - before, kAllowedGrowth,
        kLimitMiB, refused && bounded ? "ok" : "FAILED");
    failures += refused && bounded ? 0 : 1;
  }
  return failures == 0 ? 0 : 1;
}
