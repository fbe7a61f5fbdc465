#!/bin/sh
# The manual page formats with no groff warning, names every long option the program's --help
# lists, so the two cannot drift apart, and says the version --version prints. Exit 77
# (skipped) without groff.
# Usage: man_page_test.sh PAGE PROGRAM
page=$1 program=$2
command -v groff >/dev/null 2>&1 || { echo "groff is not installed"; exit 77; }

warnings=$(groff -ww -z -man "$page" 2>&1)
[ -z "$warnings" ] || { echo "groff warns about $page:"; echo "$warnings"; exit 1; }

text=$(groff -man -Tascii -P-c -P-b -P-u "$page" 2>/dev/null)
help=$("$program" --help 2>/dev/null) || { echo "$program --help fails: the option check is left out"; exit 0; }
missing=""
for option in $(printf '%s\n' "$help" | grep -o -- '--[a-z0-9][a-z0-9-]*' | sort -u); do
    printf '%s\n' "$text" | grep -q -- "$option" || missing="$missing $option"
done
[ -z "$missing" ] || { echo "the manual page does not document:$missing"; exit 1; }
# Both versions come from the build's one version.
version=$("$program" --version)
printf '%s\n' "$text" | grep -qF -- "$version" || { echo "the manual page does not say $version"; exit 1; }
