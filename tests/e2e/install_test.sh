#!/bin/sh
# Installs a built tree into a scratch DESTDIR, as `make install` does, and checks that exactly
# the program, the door folder's samples and the manual page land where a sysop looks for them,
# and that the installed program makes a door folder from them.
# Usage: install_test.sh CMAKE BUILD_FOLDER
cmake=$1 build=$2
source=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d) || exit 1
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

DESTDIR=$scratch "$cmake" --install "$build" --strip --prefix /opt/gw >"$scratch/log" 2>&1 \
    || { cat "$scratch/log"; fail "cmake --install failed"; }
root=$scratch/opt/gw

{
    echo bin/gallopwinds
    echo share/gallopwinds/board.cfg
    echo share/gallopwinds/pony2.ANS
    echo share/gallopwinds/pony2.ASC
    (cd "$source/assets" && find dropfiles service -type f | sed 's|^|share/gallopwinds/|')
    echo share/man/man6/gallopwinds.6
    # The web page goes along once make web has built it.
    if [ -d "$source/build-web/site" ]; then (cd "$source/build-web/site" && find . -type f | sed 's|^\./|share/gallopwinds/web/|'); fi
} | sort >"$scratch/expected"
(cd "$root" && find . -type f | sed 's|^\./||' | sort) >"$scratch/found"
diff "$scratch/expected" "$scratch/found" || fail "the installed files are not the layout above (< missing, > extra)"

[ -x "$root/bin/gallopwinds" ] || fail "bin/gallopwinds is not executable"
for f in board.cfg pony2.ANS pony2.ASC; do
    cmp -s "$source/assets/$f" "$root/share/gallopwinds/$f" || fail "share/gallopwinds/$f is not the sample"
done
for f in "$source"/assets/dropfiles/* "$source"/assets/service/*; do
    sample=${f#"$source"/assets/}
    cmp -s "$f" "$root/share/gallopwinds/$sample" || fail "$sample is not the sample"
done
cmp -s "$build/gallopwinds.6" "$root/share/man/man6/gallopwinds.6" || fail "the manual page is not the one the build made"
if command -v readelf >/dev/null 2>&1; then
    if readelf -S "$root/bin/gallopwinds" | grep -q '\.symtab'; then fail "bin/gallopwinds is not stripped"; fi
fi

# The installed program finds its own samples: --init makes a door folder from them,
# and a second run keeps what the sysop has made of it.
door=$scratch/doors/gallopwinds
"$root/bin/gallopwinds" --init "$door" >"$scratch/log" 2>&1 || { cat "$scratch/log"; fail "--init from the installed tree failed"; }
for f in board.cfg pony2.ANS pony2.ASC; do
    cmp -s "$source/assets/$f" "$door/$f" || fail "--init did not copy $f from the installed tree"
done
echo "My Own BBS" >"$door/board.cfg"
"$root/bin/gallopwinds" --init "$door" >"$scratch/log" 2>&1 || { cat "$scratch/log"; fail "a second --init failed"; }
[ "$(cat "$door/board.cfg")" = "My Own BBS" ] || fail "a second --init overwrote board.cfg"
exit 0
