#!/usr/bin/env bash
# Builds and runs the benchmarks (not part of the test suite).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh >&2
cmake --preset linux >&2
cmake --build --preset linux --target sorvanelle-bench >&2
exec build/linux/bench/sorvanelle-bench "$@"
