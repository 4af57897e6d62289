#!/usr/bin/env bash
# Checks a built Debian package as a station receives it: its fields and contents, lintian's
# verdict, and an install into a scratch root whose programs then run (a Pi's package's under
# qemu-user).
#   check_deb.sh PACKAGE.deb [ARCHITECTURE]    (default: this host's, as dpkg names it)
set -uo pipefail
. "$(dirname "$0")/check_common.sh" deb
deb=${1:?the .deb to check}
architecture=${2:-$(dpkg --print-architecture)}
runner=()
case "$architecture" in
  "$(dpkg --print-architecture)") ;;
  arm64) runner=(qemu-aarch64) ;;
  armhf) runner=(qemu-arm -cpu arm1176) ;;  # the Pi 1's and Zero's core: every 32-bit Pi runs the package
  *) echo "check_deb.sh: no emulator known for $architecture" >&2; exit 2 ;;
esac

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = orvik-station-tools ] || fail "Package is \"$(field Package)\""
[ "$(field Section)" = hamradio ] || fail "Section is \"$(field Section)\""
[ "$(field Architecture)" = "$architecture" ] || fail "Architecture is \"$(field Architecture)\""
[[ $(field Version) =~ ^[0-9]+\.[0-9]+\.[0-9]+-[0-9]+$ ]] || fail "Version is \"$(field Version)\""
# Static programs (the armhf package's) need no library package; the others depend on the C
# library through dpkg-shlibdeps.
static=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/bin/distserver | file - | grep -c 'statically linked')
if [ "$static" -eq 1 ]; then
  [ -z "$(field Depends)" ] || fail "Depends of static programs is \"$(field Depends)\""
else
  [[ $(field Depends) == *libc6* ]] || fail "Depends, from dpkg-shlibdeps, is \"$(field Depends)\""
fi

contents=$(dpkg-deb --contents "$deb" | awk '{print $6}')
doc=./usr/share/doc/orvik-station-tools
page_files=("${pages[@]/%/.gz}")
for path in "${programs[@]/#/./usr/bin/}" "${page_files[@]/#/./usr/share/man/}" \
            ./usr/lib/systemd/system/orvik-update@.service ./usr/lib/systemd/system/orvik-update@.timer \
            $doc/README.md $doc/station-guide.md $doc/copyright $doc/changelog.Debian.gz $doc/examples/update.conf \
            $doc/examples/station/INIT.SRV $doc/examples/station/REQUEST.MSG \
            $doc/examples/station/DXNEWS.DAT $doc/examples/station/MOTPAS.TXT; do
  grep -qxF "$path" <<<"$contents" || fail "not in the package: $path"
done
outside=$(grep -v '^\./usr/' <<<"$contents" | grep -vx '\./')
[ -z "$outside" ] || fail "installs outside /usr:"$'\n'"$outside"

# Accepted: initial-upload-closes-no-bugs, since the package is a station's, not the Debian
# archive's, and has no bug to close.
output=$(lintian --fail-on error,warning --suppress-tags initial-upload-closes-no-bugs "$deb" 2>&1)
status=$?
[ "$status" -eq 0 ] || fail "lintian: status $status:"$'\n'"$output"

# Into a scratch root of its own: dpkg's database there knows nothing of libc6 and the rest,
# which this host has.
root=$scratch/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
[ ${#runner[@]} -eq 0 ] || dpkg --root="$root" --add-architecture "$architecture"
output=$(dpkg --root="$root" --force-depends --force-script-chrootless -i "$deb" 2>&1)
status=$?
if [ "$status" -ne 0 ]; then
  fail "dpkg --root -i: status $status:"$'\n'"$output"
else
  [ "$(dpkg --root="$root" -s orvik-station-tools 2>/dev/null | sed -n 's/^Status: //p')" = "install ok installed" ] ||
    fail "dpkg --root does not list the package as installed"
  station=$scratch/station
  cp -r "$root/usr/share/doc/orvik-station-tools/examples/station" "$station"
  output=$(cd "$station" && "${runner[@]}" "$root/usr/bin/distserver" REQUEST.MSG 2>&1)
  status=$?
  if [ "$status" -ne 0 ] || ! grep -q $'^SP LA1AB < LA1B\r$' "$station/MAIL.IN"; then
    fail "the installed distserver on the example station: status $status:"$'\n'"$output"
  fi
  output=$("${runner[@]}" "$root/usr/bin/reltak" 2>&1 | tr -d '\r')
  [[ $output == *"Erreur, Syntaxe = RELTAK fichier aabbccddee"* ]] ||
    fail "the installed reltak printed no usage line:"$'\n'"$output"
  output=$(cd "$station" && "${runner[@]}" "$root/usr/bin/reltak" MOTPAS.TXT 0102030405 2>&1 | tr -d '\r')
  [[ $output == *"ponse de RELTAK"* ]] || fail "the installed reltak gave no answer on the example station:"$'\n'"$output"
  output=$(cd "$station" && "${runner[@]}" "$root/usr/bin/update" MOTPAS.TXT DAY.TXT 2>&1)
  status=$?
  [ "$status" -eq 0 ] && [ -s "$station/DAY.TXT" ] ||
    fail "the installed update on the example station: status $status:"$'\n'"$output"
  output=$("${runner[@]}" "$root/usr/bin/tncclock" 2>&1)
  [[ $output == $'\a'"Erreur de param"* ]] || fail "the installed tncclock refused no empty command line:"$'\n'"$output"
  # Users from /etc/passwd, which a static program resolves without the C library's NSS modules.
  output=$(cd "$station" && "${runner[@]}" "$root/usr/bin/stationcheck" --user nobody . 2>&1)
  [[ $output == *"checked as user nobody (uid $(id -u nobody)"* ]] ||
    fail "the installed stationcheck --user nobody did not find the user:"$'\n'"$output"
  output=$(dpkg --root="$root" --force-script-chrootless -r orvik-station-tools 2>&1)
  status=$?
  leftover=$(cd "$root" && find usr -type f 2>/dev/null)
  [ "$status" -eq 0 ] && [ -z "$leftover" ] ||
    fail "dpkg --root -r: status $status, left:"$'\n'"$leftover"$'\n'"$output"
fi

finish "package $(basename "$deb")"
