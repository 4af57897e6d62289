#!/usr/bin/env bash
# Checks a built Debian package for what Debian's own tools do not look at: its fields and
# contents, its copyright file against LICENSE, and its programs run from an install into a
# scratch root (a Pi's package's under qemu-user, the only run they get before a Pi); and
# lintian's verdict, on the build's .changes beside it (the source package too, when built).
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

contents=$(dpkg-deb --contents "$deb" | awk '{print $6}')
doc=./usr/share/doc/orvik-station-tools
page_files=("${pages[@]/%/.gz}")
for path in "${programs[@]/#/./usr/bin/}" "${page_files[@]/#/./usr/share/man/}" \
            ./lib/systemd/system/orvik-update@.service ./lib/systemd/system/orvik-update@.timer \
            ./etc/orvik-station/update.conf.example \
            $doc/README.md.gz $doc/station-guide.md.gz $doc/copyright $doc/changelog.Debian.gz $doc/examples/update.conf \
            $doc/examples/station/INIT.SRV $doc/examples/station/REQUEST.MSG \
            $doc/examples/station/DXNEWS.DAT $doc/examples/station/MOTPAS.TXT; do
  grep -qxF "$path" <<<"$contents" || fail "not in the package: $path"
done
outside=$(grep -vE '^\./(usr|lib/systemd/system|etc/orvik-station)/' <<<"$contents" |
          grep -vxE '\./|\./lib/|\./lib/systemd/|\./etc/')
[ -z "$outside" ] || fail "installs outside /usr, the units' directory and /etc/orvik-station:"$'\n'"$outside"

unpacked=$scratch/unpacked
dpkg-deb -x "$deb" "$unpacked"
# Static programs (the armhf package's) need no library package; the others depend on the C
# library through dpkg-shlibdeps.
if file -L "$unpacked/usr/bin/distserver" | grep -q 'statically linked'; then
  [ -z "$(field Depends)" ] || fail "Depends of static programs is \"$(field Depends)\""
else
  [[ $(field Depends) == *libc6* ]] || fail "Depends, from dpkg-shlibdeps, is \"$(field Depends)\""
fi

# The copyright file's license is LICENSE's, word for word.
license_text() { sed -n '/^Permission is hereby granted/,$p' | tr -s ' \n' '  ' | sed 's/ $//'; }
copyright=$(awk '/^License: Expat$/ && ++n == 2 {on = 1; next} on && /^ / {sub(/^ \.?/, ""); print}' \
            "$unpacked/usr/share/doc/orvik-station-tools/copyright" | license_text)
[ -n "$copyright" ] && [ "$copyright" = "$(license_text <"$source_dir/LICENSE")" ] ||
  fail "debian/copyright's Expat license is not LICENSE's text"

# The .changes covers the source package, the dbgsym package and the .buildinfo too.
# --pedantic findings are mended or overridden with their reason (debian/*lintian-overrides).
changes=${deb%.deb}.changes
[ -f "$changes" ] || changes=$deb
output=$(lintian --pedantic --fail-on error,warning,info,pedantic "$changes" 2>&1)
status=$?
[ "$status" -eq 0 ] || fail "lintian $(basename "$changes"): status $status:"$'\n'"$output"

# Into a scratch root of its own: dpkg's database there knows nothing of libc6 and the rest,
# which this host has. Removal and purge are piuparts' to check, in a real root.
root=$scratch/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
[ ${#runner[@]} -eq 0 ] || dpkg --root="$root" --add-architecture "$architecture"
output=$(dpkg --root="$root" --force-depends --force-script-chrootless -i "$deb" 2>&1)
status=$?
if [ "$status" -ne 0 ]; then
  fail "dpkg --root -i: status $status:"$'\n'"$output"
else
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
fi

finish "package $(basename "$deb")"
