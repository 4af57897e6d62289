#!/usr/bin/env bash
# The set-up functions of scripts/packages.sh against stand-ins for dpkg-checkbuilddeps,
# dpkg-query, dpkg and apt-get that say what is missing, as they do on a fresh Debian: each
# case must install what is missing as root, name the one command to run otherwise, and never
# end without a word. Then the mirror that debootstrap and piuparts are given, read from apt
# source files as apt reads them.
#   packages_test.sh SOURCE_DIR
set -uo pipefail
source_dir=$(cd "${1:?the source directory}" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/station-packages-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
# The scripts as nobody can read them: a clone under /root is closed to it.
cp "$source_dir/scripts/packages.sh" "$scratch/packages.sh"
chmod 644 "$scratch/packages.sh"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The package tools' stand-ins read and write their state in $STAND_IN: installed (one package
# a line), unknown (names apt has no package of), architectures, refuse-architectures,
# checkbuilddeps (what dpkg-checkbuilddeps prints) and its status, apt.log (apt-get's calls).
bin=$scratch/bin
mkdir -p "$bin"
cat >"$bin/dpkg-query" <<'EOF'
#!/bin/bash
package=${!#}
grep -qx "$package" "$STAND_IN/installed" 2>/dev/null && { printf 'install ok installed'; exit 0; }
echo "dpkg-query: no packages found matching $package" >&2
exit 1
EOF
cat >"$bin/dpkg-checkbuilddeps" <<'EOF'
#!/bin/bash
cat "$STAND_IN/checkbuilddeps" >&2 2>/dev/null
exit "$(cat "$STAND_IN/checkbuilddeps-status")"
EOF
cat >"$bin/dpkg" <<'EOF'
#!/bin/bash
case "$1" in
  --print-foreign-architectures) cat "$STAND_IN/architectures" 2>/dev/null ;;
  --add-architecture)
    if [ -e "$STAND_IN/refuse-architectures" ]; then echo "dpkg: error: cannot update the database" >&2; exit 2; fi
    echo "$2" >>"$STAND_IN/architectures" ;;
  *) echo "dpkg stand-in: $*" >&2; exit 2 ;;
esac
EOF
cat >"$bin/apt-get" <<'EOF'
#!/bin/bash
echo "$*" >>"$STAND_IN/apt.log"
install=no
packages=()
for word in "$@"; do
  case "$word" in install) install=yes ;; -o) ;; -*|*=*) ;; *) [ "$install" = no ] || packages+=("$word") ;; esac
done
[ "$install" = yes ] || exit 0
for package in "${packages[@]}"; do
  if grep -qx "$package" "$STAND_IN/unknown" 2>/dev/null; then echo "E: Unable to locate package $package"; exit 100; fi
done
printf '%s\n' "${packages[@]}" >>"$STAND_IN/installed"
EOF
chmod 755 "$bin"/*

# One run of packages.sh's functions in a fresh state: root, or nobody (who can install
# nothing). Sets status, out and err.
#   run_case root|user 'SHELL COMMANDS' [SETUP COMMANDS on $STAND_IN]
run_case() {
  local who=$1 commands=$2
  export STAND_IN=$scratch/state
  rm -rf "$STAND_IN" && mkdir -p "$STAND_IN/debian" && touch "$STAND_IN/debian/control" "$STAND_IN/apt.log"
  echo 0 >"$STAND_IN/checkbuilddeps-status"
  eval "${3:-}"
  chmod -R a+rwX "$STAND_IN"
  local runner=()
  if [ "$who" = user ] && [ "$(id -u)" -eq 0 ]; then
    runner=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  fi
  status=0
  out=$(cd "$STAND_IN" && ${runner[@]+"${runner[@]}"} env PATH="$bin:$PATH" STAND_IN="$STAND_IN" \
          bash -c "set -euo pipefail; . '$scratch/packages.sh'; $commands" 2>"$scratch/err") || status=$?
  err=$(cat "$scratch/err")
}

# The apt-get calls of the last case.
apt_calls() { cat "$STAND_IN/apt.log"; }

expect() {
  local what=$1 condition=$2
  eval "$condition" ||
    fail "$what: not ($condition); status $status"$'\n'"--- stdout:"$'\n'"$out"$'\n'"--- stderr:"$'\n'"$err"$'\n'"--- apt-get:"$'\n'"$(apt_calls)"
}

if [ "$(id -u)" -ne 0 ]; then
  echo "not run as root: the cases of a root that installs are left out"
fi
as_root() { [ "$(id -u)" -eq 0 ]; }
# What a fresh Debian's dpkg-checkbuilddeps says of debian/control: status 1, one line.
unmet='echo 1 >"$STAND_IN/checkbuilddeps-status"
  echo "dpkg-checkbuilddeps: error: Unmet build dependencies: debhelper-compat (= 13) cmake (>= 3.25) | cmake-mozilla libgtest-dev:native" >"$STAND_IN/checkbuilddeps"'

if as_root; then
  run_case root need_build_depends "$unmet"
  expect "root, Build-Depends unmet: installed" '[ "$status" -eq 0 ]'
  expect "root, Build-Depends unmet: said" '[[ $out == "installing Debian packages: debhelper cmake libgtest-dev" ]]'
  expect "root, Build-Depends unmet: apt-get given the packages, no alternative" \
    '[[ $(apt_calls) == *"install "*" debhelper cmake libgtest-dev" ]] && [[ $(apt_calls) != *mozilla* ]]'

  run_case root need_build_depends "$unmet; echo debhelper >\"\$STAND_IN/unknown\""
  expect "root, a package apt has not: stops" '[ "$status" -ne 0 ]'
  expect "root, a package apt has not: says so, with apt'\''s words" \
    '[[ $err == *"Unable to locate package debhelper"* && $err == *"apt-get could not install: debhelper cmake libgtest-dev"* ]]'

  run_case root 'need_architectures i386 arm64' 'echo arm64 >"$STAND_IN/architectures"; touch "$STAND_IN/refuse-architectures"'
  expect "root, dpkg refuses an architecture: stops" '[ "$status" -ne 0 ]'
  expect "root, dpkg refuses an architecture: names it" '[[ $err == *"dpkg could not add the architecture i386"* ]]'

  run_case root 'need_architectures i386 arm64; need_packages wine32:i386' 'echo arm64 >"$STAND_IN/architectures"'
  expect "root, a new architecture: added, then its lists fetched" \
    '[ "$status" -eq 0 ] && [ "$(cat "$STAND_IN/architectures")" = $'\''arm64\ni386'\'' ] && [[ $(apt_calls) == update* ]]'

  run_case root 'need_commands nosuch-tools nosuch-command'
  expect "root, a package without the command: names both" \
    '[ "$status" -ne 0 ] && [[ $err == *"missing command nosuch-command, from Debian'\''s package nosuch-tools"* ]]'
fi

run_case user need_build_depends "$unmet"
expect "a user, Build-Depends unmet: stops" '[ "$status" -eq 1 ]'
expect "a user, Build-Depends unmet: the one line to run as root" \
  '[[ $err == *"apt-get install -y --no-install-recommends debhelper cmake libgtest-dev" ]]'
expect "a user, Build-Depends unmet: installs nothing" '[ -z "$(apt_calls)" ]'

run_case user 'need_architectures i386'
expect "a user, an architecture missing: the commands to run" \
  '[ "$status" -eq 1 ] && [[ $err == *"dpkg --add-architecture i386"* ]]'

run_case "$(as_root && echo root || echo user)" need_build_depends
expect "Build-Depends met: nothing said, nothing installed" '[ "$status" -eq 0 ] && [ -z "$out$err$(apt_calls)" ]'

run_case "$(as_root && echo root || echo user)" need_build_depends \
  'echo 255 >"$STAND_IN/checkbuilddeps-status"; echo "dpkg-checkbuilddeps: error: cannot read debian/control" >"$STAND_IN/checkbuilddeps"'
expect "dpkg-checkbuilddeps fails otherwise: stops, with its words" \
  '[ "$status" -eq 1 ] && [[ $err == *"cannot read debian/control"* && $err == *"could not check"* ]] && [ -z "$(apt_calls)" ]'

# ---- the mirror -----------------------------------------------------------------------
# Each case: files of an apt directory, then the mirror expected ("" when none is found).
mirror_case() {
  local name=$1 expected=$2
  shift 2
  local dir=$scratch/apt-$name
  mkdir -p "$dir/sources.list.d"
  while [ $# -gt 0 ]; do
    printf '%b' "$2" >"$dir/$1"
    shift 2
  done
  local got status=0
  got=$(unset STATION_DEBIAN_MIRROR; . "$scratch/packages.sh"; debian_mirror "$dir" 2>"$scratch/err") || status=$?
  if [ -n "$expected" ]; then
    [ "$status" -eq 0 ] && [ "$got" = "$expected" ] || fail "mirror, $name: \"$got\" (status $status), not $expected"
  else
    [ "$status" -ne 0 ] && grep -q STATION_DEBIAN_MIRROR "$scratch/err" ||
      fail "mirror, $name: \"$got\" (status $status), not a failure naming STATION_DEBIAN_MIRROR"
  fi
}
security='Types: deb\nURIs: http://security.example/debian-security\nSuites: bookworm-security\nComponents: main\n\n'
mirror_case deb822 http://mirror.example/debian \
  sources.list.d/debian.sources "${security}Types: deb\n# a snapshot\nURIs: http://mirror.example/debian/\nSuites: bookworm bookworm-updates\nComponents: main\n"
mirror_case deb822-disabled-and-source-only http://second.example/debian \
  sources.list.d/a.sources 'Types: deb-src\nURIs: http://source.example/debian\nSuites: bookworm\n\nEnabled: no\nTypes: deb\nURIs: http://off.example/debian\nSuites: bookworm\n' \
  sources.list.d/b.sources 'types: deb\nuris: http://second.example/debian http://third.example/debian\nsuites: bookworm\n'
mirror_case one-line-with-options http://list.example/debian \
  sources.list '# deb http://commented.example/debian bookworm main\ndeb http://security.example/debian-security bookworm-security main\ndeb [arch=amd64 signed-by=/k.gpg] http://list.example/debian bookworm main\n' \
  sources.list.d/z.sources 'Types: deb\nURIs: http://later.example/debian\nSuites: bookworm\n'
mirror_case only-other-files "" sources.list.d/old.list.disabled 'deb http://off.example/debian bookworm main\n'
got=$(STATION_DEBIAN_MIRROR=http://chosen.example/debian; . "$scratch/packages.sh"; debian_mirror "$scratch/none")
[ "$got" = http://chosen.example/debian ] || fail "mirror: STATION_DEBIAN_MIRROR not taken first: $got"

echo "$failures failures"
[ "$failures" -eq 0 ]
