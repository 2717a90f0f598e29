#!/usr/bin/env bash
# Builds the page into ui/dist, which the desktop program embeds. Installs the
# page's packages exactly as package-lock.json pins them.
set -euo pipefail
cd "$(dirname "$0")/../ui"
npm ci --no-audit --no-fund
npm run build

# The program serves these three paths and no others: a file the build adds
# or renames would be missing from the window without any error.
expected=$'assets/index-B55g3gyK.js\nassets/index-CXOKjKt7.css\nindex.html'
actual=$(cd dist && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
if [ "$actual" != "$expected" ]; then
  echo "ui/dist must hold exactly index.html and its two assets; it holds:" >&2
  echo "$actual" >&2
  exit 1
fi
