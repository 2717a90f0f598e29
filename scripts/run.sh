#!/usr/bin/env bash
# Builds the Linux preset and runs one command through sorvanelle-cli:
#   scripts/run.sh get_settings '{}'
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh >&2
cmake --preset linux >&2
cmake --build --preset linux --target sorvanelle-cli >&2
exec build/linux/src/sorvanelle-cli "$@"
