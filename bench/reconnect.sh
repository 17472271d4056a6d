#!/usr/bin/env bash
# The way back of a lost session: restarts the XMPP server of a private
# stack N times (down 0 to 2.5 s) and prints the distribution of the time
# from the server accepting connections to the viewer's session being
# signed in again (goal: within 5 s, every run).
#
#   bench/reconnect.sh [N]        (default 20; builds reconnect_run first)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORVANE_BUILD_DIR:-$root/build}
cmake --build "$build" --target reconnect_run >/dev/null
exec "$build/bin/reconnect_run" "${1:-20}"
