#!/bin/sh
# Installs a built tree into scratch DESTDIRs with three prefixes, as `make install PREFIX=...`
# does, and checks that exactly the program, the door folder's samples, the service examples and
# the manual page land where a sysop looks for them, that the service examples and the manual
# page name that prefix's program and samples, that the installed program makes a door folder,
# and that the uninstall removes what was put. (systemd's verdict on the units is
# service_units_test's.)
# Usage: install_test.sh CMAKE BUILD_FOLDER
cmake=$1 build=$2
source=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d) || exit 1
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL ($prefix): $*"; exit 1; }

# The sources name the default prefix; an install elsewhere must leave no trace of it.
filled() { sed -e "s|/usr/local/bin/gallopwinds|$prefix/bin/gallopwinds|g" \
               -e "s|/usr/local/share/gallopwinds|$prefix/share/gallopwinds|g" "$1"; }

check_prefix() {
    stage=$scratch/stage$(echo "$prefix" | tr / _)
    root=$stage$prefix
    DESTDIR=$stage "$cmake" --install "$build" --strip --prefix "$prefix" >"$scratch/log" 2>&1 \
        || { cat "$scratch/log"; fail "cmake --install failed"; }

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
    (cd "$stage" && find . -type f | sed "s|^\\.$prefix/||" | sort) >"$scratch/found"
    diff "$scratch/expected" "$scratch/found" || fail "the installed files are not the layout above (< missing, > extra)"

    [ -x "$root/bin/gallopwinds" ] || fail "bin/gallopwinds is not executable"
    for f in "$source"/assets/board.cfg "$source"/assets/pony2.ANS "$source"/assets/pony2.ASC "$source"/assets/dropfiles/*; do
        sample=${f#"$source"/assets/}
        cmp -s "$f" "$root/share/gallopwinds/$sample" || fail "share/gallopwinds/$sample is not the sample"
    done
    for f in "$source"/assets/service/*; do
        filled "$f" | cmp -s - "$root/share/gallopwinds/service/${f##*/}" || fail "service/${f##*/} is not the example for $prefix"
    done
    filled "$build/gallopwinds.6" | cmp -s - "$root/share/man/man6/gallopwinds.6" \
        || fail "the manual page is not the build's copy for $prefix"
    # Said directly too, so a wrong substitution above cannot pass for a right one.
    grep -q "^ExecStart=$prefix/bin/gallopwinds " "$root/share/gallopwinds/service/gallopwinds@.service" \
        || fail "gallopwinds@.service does not start $prefix/bin/gallopwinds"
    grep -q "exec $prefix/bin/gallopwinds --utf8 --name \"\$USER\"" "$root/share/gallopwinds/service/sshd_config.conf" \
        || fail "sshd_config.conf does not start $prefix/bin/gallopwinds"
    grep -q "^\\.I $prefix/share/gallopwinds/\$" "$root/share/man/man6/gallopwinds.6" \
        || fail "the manual page's FILES does not name $prefix/share/gallopwinds/"
    if [ "$prefix" != /usr/local ] && grep -rl /usr/local "$root/share"; then
        fail "the files above still name /usr/local"
    fi
    if command -v readelf >/dev/null 2>&1; then
        if readelf -S "$root/bin/gallopwinds" | grep -q '\.symtab'; then fail "bin/gallopwinds is not stripped"; fi
    fi

    # The installed program finds its own samples: --init makes a door folder from them,
    # and a second run keeps what the sysop has made of it.
    door=$scratch/doors/gallopwinds
    rm -rf "$door"
    "$root/bin/gallopwinds" --init "$door" >"$scratch/log" 2>&1 || { cat "$scratch/log"; fail "--init from the installed tree failed"; }
    for f in board.cfg pony2.ANS pony2.ASC; do
        cmp -s "$source/assets/$f" "$door/$f" || fail "--init did not copy $f from the installed tree"
    done
    echo "My Own BBS" >"$door/board.cfg"
    "$root/bin/gallopwinds" --init "$door" >"$scratch/log" 2>&1 || { cat "$scratch/log"; fail "a second --init failed"; }
    [ "$(cat "$door/board.cfg")" = "My Own BBS" ] || fail "a second --init overwrote board.cfg"

    # The uninstall takes exactly what was put, and the door's own folders, and leaves the rest.
    echo keep >"$root/bin/another-program"
    DESTDIR=$stage sh "$source/scripts/uninstall" "$cmake" "$build" "$prefix" >"$scratch/log" 2>&1 \
        || { cat "$scratch/log"; fail "the uninstall failed"; }
    left=$(cd "$stage" && find . -type f -o -type d -path '*gallopwinds*')
    [ "$left" = ".$prefix/bin/another-program" ] || fail "after the uninstall, left: $left"
}

for prefix in /usr /usr/local /opt/gw; do
    check_prefix
done
exit 0
