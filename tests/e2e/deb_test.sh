#!/bin/sh
# Checks the package make deb built: the program, the manual page, the samples and the service
# examples under /usr; the systemd pair running the door as the system user gallopwinds in
# /var/lib/gallopwinds, with its sysusers.d and tmpfiles.d entries; and no unit enabled, so
# installing it opens no port.
# Usage: deb_test.sh DEB_BUILD_FOLDER (after make deb)
deb=$(ls "$1"/gallopwinds_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || { echo "FAIL: no gallopwinds_*.deb in $1"; exit 1; }
scratch=$(mktemp -d) || exit 1
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

dpkg-deb --contents "$deb" | awk '{print $NF}' | sed 's|^\./|/|' >"$scratch/contents"
for f in /usr/bin/gallopwinds /usr/share/man/man6/gallopwinds.6.gz \
         /usr/share/gallopwinds/board.cfg /usr/share/gallopwinds/pony2.ANS /usr/share/gallopwinds/pony2.ASC \
         /usr/share/gallopwinds/dropfiles/DOOR.SYS /usr/share/gallopwinds/service/sshd_config.conf \
         /usr/share/gallopwinds/service/inetd.conf /lib/systemd/system/gallopwinds.socket \
         /lib/systemd/system/gallopwinds@.service /usr/lib/sysusers.d/gallopwinds.conf \
         /usr/lib/tmpfiles.d/gallopwinds.conf /usr/share/doc/gallopwinds/copyright; do
    grep -qx "$f" "$scratch/contents" || fail "the package lacks $f"
done
if grep -e '^/etc/systemd' -e '/usr/local' "$scratch/contents"; then fail "the package enables a unit or uses /usr/local"; fi

dpkg-deb -x "$deb" "$scratch/root"
unit=$scratch/root/lib/systemd/system/gallopwinds@.service
for line in "ExecStart=/usr/bin/gallopwinds --ask-name" User=gallopwinds WorkingDirectory=/var/lib/gallopwinds; do
    grep -q "^$line" "$unit" || fail "gallopwinds@.service lacks $line"
done
grep -q '^u gallopwinds .* /var/lib/gallopwinds$' "$scratch/root/usr/lib/sysusers.d/gallopwinds.conf" \
    || fail "sysusers.d does not make the user gallopwinds with its home in /var/lib/gallopwinds"
grep -q '^d /var/lib/gallopwinds [0-7]* gallopwinds gallopwinds' "$scratch/root/usr/lib/tmpfiles.d/gallopwinds.conf" \
    || fail "tmpfiles.d does not make /var/lib/gallopwinds the user's"
dpkg-deb -I "$deb" postinst >"$scratch/postinst" 2>/dev/null || fail "the package has no postinst"
grep -q 'gallopwinds --init /var/lib/gallopwinds' "$scratch/postinst" || fail "the postinst does not fill the door folder"
if grep -q -e 'deb-systemd-invoke start' -e 'systemctl.*start' "$scratch/postinst"; then fail "the postinst starts a unit"; fi
exit 0
