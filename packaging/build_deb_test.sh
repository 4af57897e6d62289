#!/usr/bin/env bash
# packaging/build-deb on a host whose PATH lacks dpkg-dev's commands: it must stop at once,
# naming the package, with no package path printed and nothing built. Run as nobody, so that
# it can install nothing; on a copy of the two scripts, which nobody can read.
#   build_deb_test.sh SOURCE_DIR
set -uo pipefail
source_dir=${1:?the source directory}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/station-build-deb-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/src/packaging" "$scratch/src/scripts" "$scratch/bin"
cp "$source_dir/packaging/build-deb" "$scratch/src/packaging/"
cp "$source_dir/scripts/packages.sh" "$scratch/src/scripts/"
# The host's commands, less those of dpkg-dev.
declare -A dpkg_dev
while read -r path; do dpkg_dev[${path##*/}]=1; done < <(dpkg -L dpkg-dev 2>/dev/null | grep '/bin/')
IFS=: read -ra dirs <<<"$PATH"
for dir in "${dirs[@]}"; do
  for command in "$dir"/*; do
    name=${command##*/}
    [ -z "${dpkg_dev[$name]:-}" ] || continue
    [ -e "$scratch/bin/$name" ] || ln -s "$command" "$scratch/bin/$name"
  done
done
chmod -R a+rX "$scratch"
runner=()
[ "$(id -u)" -ne 0 ] || runner=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
out=$(cd "$scratch" && PATH=$scratch/bin "${runner[@]}" "$scratch/src/packaging/build-deb" package 2>"$scratch/err")
status=$?
err=$(cat "$scratch/err")
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
[ "$status" -ne 0 ] || fail "build-deb without dpkg-dev ended with status 0"
[ -z "$out" ] || fail "build-deb without dpkg-dev printed a package path: $out"
[[ $err == *dpkg-dev* ]] || fail "build-deb without dpkg-dev did not name the package:"$'\n'"$err"
[ ! -e "$scratch/src/package" ] || fail "build-deb without dpkg-dev went on to build"
echo "build-deb without dpkg-dev: status $status, $failures failures"$'\n'"$err"
[ "$failures" -eq 0 ]
