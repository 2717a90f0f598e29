#!/usr/bin/env bash
# Builds the Linux preset and starts the desktop program, or runs one command
# headless through sorvanelle-cli:
#   scripts/run.sh                        the desktop program (window and tray)
#   scripts/run.sh --autostart            the same, as the logon task starts it
#   scripts/run.sh get_settings '{}'      one command through sorvanelle-cli
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh >&2
# The page is embedded into the program at build time; configuring needs it.
[ -f ui/dist/index.html ] || bash scripts/build-page.sh >&2
cmake --preset linux >&2
if [ $# -gt 0 ] && [ "${1#--}" = "$1" ]; then
  cmake --build --preset linux --target sorvanelle-cli >&2
  exec build/linux/src/sorvanelle-cli "$@"
fi
bash scripts/build-page.sh >&2
cmake --build --preset linux --target sorvanelle >&2
exec build/linux/src/sorvanelle "$@"
