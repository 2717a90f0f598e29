# Sourced by the Wine scripts beside it. Each checkout gets a prefix of its
# own: two checkouts on one machine sharing one would see each other's
# registry values, and `wineserver -w` would wait on the other's tests.
checkout_id=$(cd "$(dirname "$0")/.." && pwd | cksum | cut -d ' ' -f 1)
: "${WINEPREFIX:=${TMPDIR:-/tmp}/sorvanelle-wineprefix-$(id -u)-$checkout_id}"
export WINEPREFIX
