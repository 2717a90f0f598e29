#!/usr/bin/env bash
# Builds both presets and runs both test suites: natively on Linux, and the
# Windows build under Wine. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# The schema check of written core configurations runs on Node.js; the
# schema package's install script insists on another package manager.
npm ci --ignore-scripts --no-audit --no-fund --prefix tests/schema
# The driven desktop tests run axe-core inside the window's page.
npm ci --ignore-scripts --no-audit --no-fund --prefix tests/shell
# The web-view library the Windows desktop program loads (its digest is
# checked by the build).
npm ci --ignore-scripts --no-audit --no-fund --prefix third_party/webview

# The desktop program embeds the built page; its own tests run on Node.js.
bash scripts/build-page.sh
npm test --prefix ui

cmake --preset linux
cmake --build --preset linux
ctest --preset linux

cmake --preset windows
cmake --build --preset windows
ctest --preset windows
# Leave no Wine services running behind us (the checkout's prefix and the
# one of the programs with windows, cmake/wine-run-gui.sh).
. cmake/wine-prefix.sh
/usr/lib/wine/wineserver -k 2>/dev/null || true
WINEPREFIX="$WINEPREFIX-gui" /usr/lib/wine/wineserver -k 2>/dev/null || true
