# What the install, package and archive checks share beside the station's files: a scratch
# directory that goes when the check ends, and each failure said and counted.
#   . check_common.sh NAME   (the scratch directory: station-NAME-XXXXXX under $TMPDIR)
. "$(dirname "${BASH_SOURCE[0]}")/station_files.sh"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/station-$1-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The check's last line ("WHAT: N failures") and its status.
finish() {
  echo "$1: $failures failures"
  [ "$failures" -eq 0 ]
}
