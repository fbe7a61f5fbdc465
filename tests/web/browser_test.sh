#!/bin/sh
# The page in headless Chromium, through websockify, against the built door. It exits 77
# (skipped) where a tool it needs is missing; `scripts/ensure-deps web` installs them all.
# Usage: browser_test.sh PROGRAM SCREEN_ROWS OUTPUT_FOLDER
program=$1 rows=$2 out=$3
source=$(cd "$(dirname "$0")/../.." && pwd)
skip() {
    echo "SKIPPED: the browser test needs $1, which is not here (scripts/ensure-deps ${2:-web} installs it)."
    exit 77
}
for tool in node chromium websockify socat; do
    command -v "$tool" >/dev/null 2>&1 || skip "$tool"
done
for module in playwright-core @xterm/xterm @xterm/addon-webgl; do
    [ -f "$source/web/node_modules/$module/package.json" ] || skip "the npm package $module in web/node_modules"
done
[ -n "$rows" ] && [ -x "$rows" ] || skip "libvterm, for its screen_rows helper" test
exec node "$source/tests/web/browser_test.mjs" "$program" "$rows" "$out"
