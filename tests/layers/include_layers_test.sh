#!/bin/sh
# Holds the layers: every #include "..." in src/ names a header of its own folder or of a lower
# layer, every gw_ library in CMakeLists.txt links only libraries below it, and README.md states
# the same order. src/main.cpp, like the tests, includes anything.
# Usage: include_layers_test.sh SOURCE_DIR
set -eu
root=${1:?usage: include_layers_test.sh SOURCE_DIR}
cd "$root"

# The order, lowest first. A file includes its own folder and any folder of a lower layer;
# inside a layer, 2.1 sits on 2, and two parts of one rank (posix/, double/) never include each
# other. A new folder of src/ gets its row here. The top-level rows, in order, are README.md's
# layer line.
layers='
codec            1
platform         2     the seam: its interface and what every side of it shares
platform/files   2.1   files on disk, for the door and posix/ alike
platform/posix   2.2
platform/double  2.2
term             3
door             4
widgets          5
ledger           6
game             7
tools            8     the sysop commands run beside a call
'

sources=$(find src -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.hpp' -o -name '*.inc' \) | sort)
readme_line=$(grep -o '`codec <[^`]*`' README.md | head -n 1 | tr -d '`' || true)

export GW_SOURCES="$sources"
printf '%s\n' "$layers" | awk -v readme="$readme_line" -v cmake=CMakeLists.txt '
function row_of(dir,    best, r) {
    best = ""
    for (r in rank)
        if ((dir == r || index(dir, r "/") == 1) && length(r) > length(best)) best = r
    return best
}
function major(r) { return int(rank[r]) }
function minor(r,    m) { m = rank[r]; sub(/^[0-9]*\.?/, "", m); return m == "" ? 0 : m + 0 }
# True when row `from` may use row `to`.
function allowed(from, to) {
    if (from == to) return 1
    if (major(to) != major(from)) return major(to) < major(from)
    return minor(to) < minor(from)
}
function dirname(path) { return path ~ /\// ? substr(path, 1, match(path, /\/[^\/]*$/) - 1) : "" }
function fail(message) { print message; faults++ }

NF >= 2 && $1 !~ /^#/ {
    rank[$1] = $2
    if ($1 !~ /\//) order = order (order == "" ? "" : " < ") $1
    next
}
END {
    if (readme != order)
        fail("README.md: the layer line says \"" readme "\", the table says \"" order "\"")

    count = split(ENVIRON["GW_SOURCES"], file, "\n")
    for (i = 1; i <= count; i++) known[file[i]] = 1
    for (i = 1; i <= count; i++) {
        path = file[i]
        dir = substr(dirname(path), 5)   # past "src/"
        if (dir == "") continue           # src/main.cpp
        from = row_of(dir)
        if (from == "") { fail(path ": src/" dir "/ is in no layer of the table"); continue }
        line = 0
        while ((getline text < path) > 0) {
            line++
            if (text !~ /^[ \t]*#[ \t]*include[ \t]*"/) continue
            target = text
            sub(/^[^"]*"/, "", target)
            sub(/".*$/, "", target)
            if (target !~ /\//) {
                if (!((dirname(path) "/" target) in known))
                    fail(path ":" line ": \"" target "\" names no folder of src/")
                continue
            }
            to = row_of(dirname(target))
            if (to == "") fail(path ":" line ": \"" target "\" is in no layer of the table")
            else if (!allowed(from, to))
                fail(path ":" line ": \"" target "\" is not below " from " (" to " " rank[to] ", " from " " rank[from] ")")
        }
        close(path)
    }

    # The libraries: gw_library(name folder), then target_link_libraries(name ... other ...).
    text = ""
    while ((getline part < cmake) > 0) { sub(/#.*/, "", part); text = text " " part }
    rest = text
    while (match(rest, /gw_library\([^)]*\)/)) {
        call = substr(rest, RSTART + 11, RLENGTH - 12)
        rest = substr(rest, RSTART + RLENGTH)
        split(call, word, " ")
        folder[word[1]] = word[2]
    }
    rest = text
    while (match(rest, /target_link_libraries\([^)]*\)/)) {
        call = substr(rest, RSTART + 22, RLENGTH - 23)
        rest = substr(rest, RSTART + RLENGTH)
        n = split(call, word, " ")
        if (!(word[1] in folder)) continue
        for (w = 2; w <= n; w++) {
            if (!(word[w] in folder)) continue
            from = row_of(folder[word[1]])
            to = row_of(folder[word[w]])
            if (!allowed(from, to) || from == to)
                fail(cmake ": " word[1] " links " word[w] ", which is not below it (" to " " rank[to] ", " from " " rank[from] ")")
        }
    }
    if (faults) { print faults " against the layer order"; exit 1 }
}'
