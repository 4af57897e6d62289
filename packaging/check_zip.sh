#!/usr/bin/env bash
# Checks the Windows archive as a station unpacks it: the programs at its top, the
# README, the license and the manual pages as CR LF text, the example station byte for byte,
# and, where Wine is installed, its distserver.exe run on that station.
#   check_zip.sh ARCHIVE.zip [x64|x86]    (default x64)
set -uo pipefail
. "$(dirname "$0")/station_files.sh"
. "$(dirname "$0")/../scripts/wine.sh"
zip=$(realpath "${1:?the .zip to check}")
arch=${2:-x64}
case "$arch" in
  x64) kind='PE32+ executable' ;;
  x86) kind='PE32 executable' ;;
  *) echo "check_zip.sh: no Windows architecture $arch" >&2; exit 2 ;;
esac
scratch=$(mktemp -d "${TMPDIR:-/tmp}/station-zip-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

output=$(cd "$scratch" && unzip -q "$zip" 2>&1) || { echo "FAIL: unzip: $output"; exit 1; }
top=$scratch/$(basename "$zip" .zip)
[ -d "$top" ] || { echo "FAIL: no folder $(basename "$top") in the archive"; exit 1; }

for program in "${programs[@]}"; do
  file "$top/$program.exe" 2>/dev/null | grep -q "$kind" ||
    fail "$program.exe is not a Windows $arch program at the archive's top: $(file "$top/$program.exe")"
done
texts=("$top/README.txt" "$top/LICENSE.txt")
for page in "${pages[@]}"; do
  texts+=("$top/man/$(basename "$page").txt")
done
for text in "${texts[@]}"; do
  if [ ! -s "$text" ]; then
    fail "missing or empty: ${text#"$top"/}"
  elif grep -q $'[^\r]$\|^$' "$text"; then
    fail "${text#"$top"/} has a line without CR LF"
  fi
done
cmp -s <(tr -d '\r' <"$top/README.txt") "$source_dir/README.md" || fail "README.txt is not README.md"
output=$(diff -r "$source_dir/examples/station" "$top/examples/station" 2>&1) ||
  fail "the example station differs from examples/station:"$'\n'"$output"

# The unpacked distserver.exe on a copy of the unpacked example station, where Wine can run it.
if command -v wine >/dev/null; then
  station=$scratch/station
  cp -r "$top/examples/station" "$station"
  output=$(cd "$station" && "$(wine_loader "$arch")" "$top/distserver.exe" REQUEST.MSG 2>&1)
  status=$?
  if [ "$status" -ne 0 ] || ! grep -q $'^SP LA1AB < LA1B\r$' "$station/MAIL.IN" 2>/dev/null; then
    fail "the archive's distserver.exe on its example station: status $status:"$'\n'"$output"
  fi
fi

echo "archive $(basename "$zip"): $failures failures"
[ "$failures" -eq 0 ]
