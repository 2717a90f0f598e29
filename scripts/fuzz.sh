#!/usr/bin/env bash
# Builds the fuzz preset (clang, libFuzzer, ASan, UBSan) and runs the
# configuration fuzzer over a working copy of the seed corpus:
#   scripts/fuzz.sh -max_total_time=60
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh >&2
cmake --preset fuzz >&2
cmake --build --preset fuzz --target core-config-fuzz >&2
corpus=build/fuzz/corpus
mkdir -p "$corpus"
exec build/fuzz/tests/fuzz/core-config-fuzz "$@" "$corpus" tests/fuzz/corpus
