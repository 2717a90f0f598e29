// Every status query of the page looks the core program up again and hashes
// it: with a core program of 30 MB the digest is the whole cost. Target: at
// most 1.2 times what `sha256sum` needs for the same file, measured in the
// same run (the counter ratio_to_sha256sum).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "core/core_binary.h"
#include "core/core_manifest.h"
#include "platform/paths.h"
#include "platform/sha256.h"

namespace sorvanelle {
namespace {

namespace fs = std::filesystem;

struct CoreTree {
  CoreTree() {
    root = platform::temp_dir() / ("sorvanelle-bench-core-" + std::to_string(std::rand()));
    fs::create_directories(root / "bin");
    core = root / "bin" / "mihomo.exe";
    std::mt19937_64 bytes(42);  // content only; nothing here guards anything
    std::string block(1 << 20, '\0');
    std::ofstream out(core, std::ios::binary);
    for (int mb = 0; mb < 30; ++mb) {
      for (auto& c : block) c = static_cast<char>(bytes());
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    out.close();
    masked = mask_core_digest(digest_hex(*platform::sha256_file(core)));
    entry = CoreManifestEntry{"mihomo.exe", fs::file_size(core), masked};
    app.resource_dir = [this]() -> Result<fs::path, std::string> { return root; };
  }
  ~CoreTree() { fs::remove_all(root); }

  fs::path root, core;
  std::string masked;
  CoreManifestEntry entry;
  App app;
};

double seconds_of_sha256sum(const fs::path& file) {
  const std::string command = "sha256sum '" + file.string() + "' > /dev/null";
  const auto start = std::chrono::steady_clock::now();
  if (std::system(command.c_str()) != 0) return 0;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_StatusCoreLookup30MB(benchmark::State& state) {
  CoreTree tree;
  const CoreManifestEntry manifest[] = {tree.entry};
  double lookups = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    auto found = find_core_binary(tree.app, manifest);
    if (!found) state.SkipWithError("the 30 MB core was not accepted");
    benchmark::DoNotOptimize(found);
    ++lookups;
  }
  const double per_lookup =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / lookups;
  double reference = 0;
  for (int i = 0; i < 3; ++i) reference += seconds_of_sha256sum(tree.core);
  reference /= 3;
  if (reference > 0) state.counters["ratio_to_sha256sum"] = per_lookup / reference;
  state.counters["sha256sum_ms"] = reference * 1000;
}
BENCHMARK(BM_StatusCoreLookup30MB)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
}  // namespace sorvanelle
