#!/usr/bin/env bash
# Writes a 480x580 screenshot of every screen of the desktop program, in both
# languages and both themes, into build/linux/screenshots/. Not part of the
# test run. Builds the page and the test build's program and stand-ins first.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build-page.sh >&2
cmake --preset linux >&2
tools=(fake-netsh fake-taskkill fake-tasklist fake-schtasks fake-cmd fake-ipconfig fake-route
       fake-powershell)
cmake --build --preset linux --target sorvanelle stand-in-core "${tools[@]}" >&2
exec python3 tests/shell/screenshots.py \
  --app build/linux/src/sorvanelle \
  --vendor tests/stand_ins/vendor/vendor_server.py \
  --core build/linux/stand_ins/core-bin/mihomo.exe \
  --tools build/linux/stand_ins/tools-bin \
  --out build/linux/screenshots "$@"
