#!/usr/bin/env bash
# Installs every Debian 12 package the build, the tests and the benchmarks need.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  nlohmann-json3-dev libasio-dev libssl-dev libcurl4-openssl-dev openssl
  googletest libgtest-dev libgmock-dev libbenchmark-dev libyaml-dev
  unicode-data
  # The locale sources (ru_RU) that the comma-decimal locale test compiles
  # with localedef where the machine has no such locale.
  locales
  g++-mingw-w64-x86-64-posix wine64
  clang libclang-rt-14-dev
  python3
  libgtk-3-dev libwebkit2gtk-4.1-dev libayatana-appindicator3-dev libgdk-pixbuf-2.0-dev
  libbrotli-dev brotli libsodium-dev minisign
  xvfb xauth dbus dbus-x11 webkit2gtk-driver
  # The Windows installer of the desktop program (makensis).
  nsis
)
# The schema check runs on Node.js; machines of this kind ship it, Debian's
# packages are the fallback.
command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
if [ "$(id -u)" -ne 0 ]; then as_root=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update
"${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
