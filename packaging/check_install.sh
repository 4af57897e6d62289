#!/usr/bin/env bash
# Installs a build into a scratch prefix, as `cmake --install --strip` does for a station, and
# runs the installed pieces from there: the layout, distserver on a copy of the installed
# example station, and the daily update's units as systemd reads them.
#   check_install.sh BUILD_DIR
# TESTKIT_RUNNER (a cross build's emulator) starts the installed programs.
set -uo pipefail
. "$(dirname "$0")/station_files.sh"
build_dir=${1:?the build directory}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/station-install-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix
runner=${TESTKIT_RUNNER:-}
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Runs a command; on a non-zero status, says so with everything it printed.
check() {
  local what=$1 output status
  shift
  output=$("$@" 2>&1)
  status=$?
  [ "$status" -eq 0 ] || fail "$what: status $status:"$'\n'"$output"
  return "$status"
}

check "cmake --install" cmake --install "$build_dir" --prefix "$prefix" --strip || exit 1

doc=$prefix/share/doc/orvik-station-tools
page_files=("${pages[@]/%/.gz}")
for path in "${programs[@]/#/bin/}" "${page_files[@]/#/share/man/}" \
            lib/systemd/system/orvik-update@.service lib/systemd/system/orvik-update@.timer \
            share/doc/orvik-station-tools/README.md share/doc/orvik-station-tools/copyright \
            share/doc/orvik-station-tools/examples/update.conf; do
  [ -f "$prefix/$path" ] || fail "not installed: $path"
done
for program in "${programs[@]}"; do
  file "$prefix/bin/$program" | grep -q 'not stripped' && fail "installed unstripped: bin/$program"
done
output=$(diff -r "$source_dir/examples/station" "$doc/examples/station" 2>&1) ||
  fail "the installed example station differs from examples/station:"$'\n'"$output"

# The demo's distserver run, on a copy of the installed example station.
station=$scratch/station
cp -r "$doc/examples/station" "$station"
output=$(cd "$station" && $runner "$prefix/bin/distserver" REQUEST.MSG 2>&1)
status=$?
if [ "$status" -ne 0 ]; then
  fail "installed distserver on the example station: status $status:"$'\n'"$output"
elif ! grep -q $'^SP LA1AB < LA1B\r$' "$station/MAIL.IN" || ! grep -q $'^/EX\r$' "$station/MAIL.IN"; then
  fail "installed distserver wrote no copy and acknowledgement to MAIL.IN:"$'\n'"$(cat -A "$station/MAIL.IN")"
elif [ -e "$station/file.tem" ]; then
  fail "installed distserver left file.tem after a complete run"
fi

# The units as one station's instance, with the installed pages for their Documentation=.
units=$scratch/units
mkdir "$units"
for unit in service timer; do
  cp "$prefix/lib/systemd/system/orvik-update@.$unit" "$units/orvik-update@bbs.$unit"
done
grep -q "^ExecStart=.* $prefix/bin/update " "$units/orvik-update@bbs.service" ||
  fail "the installed service does not start the installed update:"$'\n'"$(grep ExecStart "$units/orvik-update@bbs.service")"
# The service's command as systemd runs it, with the example settings for a copy of the
# example station: the day's password file appears there.
daily=$scratch/daily
cp -r "$doc/examples/station" "$daily"
command=$(sed -n 's/^ExecStart=//p' "$units/orvik-update@bbs.service")
[ -z "$runner" ] || command=${command/"$prefix/bin/update"/"$runner $prefix/bin/update"}
output=$(set -a && . "$doc/examples/update.conf" && STATION_DIRECTORY=$daily && eval "$command" 2>&1)
status=$?
[ "$status" -eq 0 ] && [ -s "$daily/MOTDEPASSEDUJOUR.TXT" ] ||
  fail "the service's command with the example settings: status $status, no MOTDEPASSEDUJOUR.TXT:"$'\n'"$output"
# verify only warns about a misspelt key: any word of it is a failure.
output=$(MANPATH=$prefix/share/man systemd-analyze verify "$units/orvik-update@bbs.service" \
         "$units/orvik-update@bbs.timer" 2>&1)
status=$?
[ "$status" -eq 0 ] && [ -z "$output" ] || fail "systemd-analyze verify: status $status:"$'\n'"$output"

echo "installed into a scratch prefix: $failures failures"
[ "$failures" -eq 0 ]
