#!/usr/bin/env bash
# Installs a build into a scratch prefix, as `cmake --install --strip` does for a station, and
# runs the installed pieces from there: the layout, distserver on a copy of the installed
# example station, and the daily update's units as systemd reads them.
#   check_install.sh BUILD_DIR
# TESTKIT_RUNNER (a cross build's emulator) starts the installed programs.
set -uo pipefail
. "$(dirname "$0")/check_common.sh" install
build_dir=${1:?the build directory}
prefix=$scratch/prefix
runner=${TESTKIT_RUNNER:-}

# Runs a command; on a non-zero status, says so with everything it printed.
check() {
  local what=$1 output status
  shift
  output=$("$@" 2>&1)
  status=$?
  [ "$status" -eq 0 ] || fail "$what: status $status:"$'\n'"$output"
  return "$status"
}

# Under a group-writable umask, as a tarball's files come: the modes must be Debian's anyway.
check "cmake --install" sh -c 'umask 002 && exec cmake --install "$@"' sh "$build_dir" --prefix "$prefix" --strip ||
  exit 1
output=$(cd "$prefix" && find . \( -type d ! -perm 0755 \) -o \( -type f -path './bin/*' ! -perm 0755 \) \
         -o \( -type f ! -path './bin/*' ! -perm 0644 \) | xargs -r stat -c '%a %n')
[ -z "$output" ] || fail "installed with modes other than 0755 (programs, directories) and 0644:"$'\n'"$output"

doc=$prefix/share/doc/orvik-station-tools
page_files=("${pages[@]/%/.gz}")
for path in "${programs[@]/#/bin/}" "${page_files[@]/#/share/man/}" \
            lib/systemd/system/orvik-update@.service lib/systemd/system/orvik-update@.timer \
            share/doc/orvik-station-tools/README.md share/doc/orvik-station-tools/station-guide.md \
            share/doc/orvik-station-tools/examples/update.conf; do
  [ -f "$prefix/$path" ] || fail "not installed: $path"
done
for program in "${programs[@]}"; do
  file "$prefix/bin/$program" | grep -q 'not stripped' && fail "installed unstripped: bin/$program"
done
# apropos finds every page by the NAME line, in a man database of the installed pages alone.
output=$(mandb -q "$prefix/share/man" 2>&1) || fail "mandb on the installed pages: $output"
found=$(apropos -M "$prefix/share/man" orvik 2>&1)
for page in "${pages[@]}"; do
  page=$(basename "$page")
  grep -qF "${page%.*} (${page##*.})" <<<"$found" ||
    fail "apropos orvik does not find ${page%.*}(${page##*.}):"$'\n'"$found"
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
# The service's sandbox, as far as a host without a running systemd shows it: the command as
# an unprivileged user without capabilities, in namespaces of its own without a network, on a
# read-only root but for the station directory (ProtectSystem=strict, ReadWritePaths=), traced.
# The day's password file must appear, and every system call be one that SystemCallFilter=
# lets through, with sockets of AF_UNIX alone and no memory both writable and executable.
sandbox=$scratch/sandbox
mkdir "$sandbox"
cp -r "$doc/examples/station" "$sandbox/station"
chmod 755 "$scratch"
chown -R nobody:nogroup "$sandbox"
check_sandboxed_run() {
  local trace=$sandbox/trace status output calls refused tracer=()
  # A sanitizer's runtime makes calls of its own, which the installed program never makes, and
  # its leak check cannot run traced: such a build runs untraced.
  local sanitized=false
  grep -q '^SANITIZE:BOOL=ON$' "$build_dir/CMakeCache.txt" && sanitized=true
  $sanitized || tracer=(strace -f -qq -o "$trace")
  # Read-only from here: the root and the file system that holds the scratch directory.
  local inner='mount --make-rprivate / && mount --bind "$1" "$1" &&
    mount -o remount,bind,ro / && mount -o remount,bind,ro "$(findmnt -n -o TARGET -T "$2")" &&
    shift 2 && exec "$@"'
  output=$(set -a && . "$doc/examples/update.conf" && STATION_DIRECTORY=$sandbox/station &&
           eval "set -- $command" &&
           unshare --mount --net --ipc --uts --fork sh -c "$inner" sh "$sandbox" "$scratch" \
             setpriv --reuid=nobody --regid=nogroup --clear-groups --bounding-set=-all \
               --inh-caps=-all --no-new-privs "${tracer[@]}" "$@" 2>&1)
  status=$?
  if [ "$status" -ne 0 ] || [ ! -s "$sandbox/station/MOTDEPASSEDUJOUR.TXT" ]; then
    fail "the service's command in its sandbox: status $status, no MOTDEPASSEDUJOUR.TXT:"$'\n'"$output"
    return
  fi
  if $sanitized; then
    echo "the sandboxed run's system calls are not checked in a sanitizer build"
    return
  fi
  if ! grep -q '^SystemCallFilter=' "$units/orvik-update@bbs.service"; then
    fail "the service filters no system calls"
    return
  fi
  calls=$(sed -n 's/^[0-9]* *\([a-z0-9_]*\)(.*/\1/p' "$trace" | sort -u)
  refused=$(comm -23 <(echo "$calls") <(filtered_calls "$units/orvik-update@bbs.service"))
  [ -z "$refused" ] || fail "SystemCallFilter= would refuse what the service's command calls:"$'\n'"$refused"
  output=$(grep -E '^[0-9]+ +socket\(' "$trace" | grep -v 'socket(AF_UNIX,')
  [ -z "$output" ] || fail "the service's command opens a socket that RestrictAddressFamilies= refuses:"$'\n'"$output"
  output=$(grep -E '^[0-9]+ +(mmap|mprotect)\(.*PROT_WRITE\|PROT_EXEC' "$trace")
  [ -z "$output" ] || fail "the service's command maps memory that MemoryDenyWriteExecute= refuses:"$'\n'"$output"
}

# Every system call that a unit's SystemCallFilter= lines let through: the allowed groups
# expanded, less those of the lines that begin with "~".
filtered_calls() {
  local allowed=() denied=() line
  while read -r line; do
    if [[ $line == "~"* ]]; then denied+=(${line#"~"}); else allowed+=($line); fi
  done < <(sed -n 's/^SystemCallFilter=//p' "$1")
  comm -23 <(syscall_set "${allowed[@]}") <(syscall_set "${denied[@]}")
}

# The system calls of the named groups (@system-service) and single calls, sorted.
syscall_set() {
  systemd-analyze syscall-filter 2>/dev/null | awk -v names="$*" '
    function expand(name,   count, list, i) {
      if (name in seen) return
      seen[name] = 1
      if (name !~ /^@/) { calls[name] = 1; return }
      count = split(members[name], list, " ")
      for (i = 1; i <= count; i++) expand(list[i])
    }
    /^@/ { group = $1; next }
    /^ +[^ #]/ { members[group] = members[group] " " $1 }
    END {
      count = split(names, list, " ")
      for (i = 1; i <= count; i++) expand(list[i])
      for (call in calls) print call
    }' | sort -u
}

# Under an emulator or Wine the trace would be the runner's, and a Wine prefix is its
# owner's alone: the sandbox is tried on the host's own programs.
if [ -n "$runner" ]; then
  echo "the service's sandbox is tried on the host's own programs only, not under $runner"
elif [ "$(id -u)" -eq 0 ]; then
  check_sandboxed_run
else
  echo "the service's sandbox is tried as root only"
fi

# Each page a unit's Documentation= names is installed and describes the unit.
for unit in service timer; do
  for page in $(sed -n 's/^Documentation=//p' "$units/orvik-update@bbs.$unit"); do
    name=${page#man:}            # update(1)
    section=${name#*(}
    section=${section%)}
    file=$prefix/share/man/man$section/${name%(*}.$section.gz
    if [ ! -f "$file" ]; then
      fail "orvik-update@.$unit: Documentation= names $page, which is not installed"
    elif ! zcat "$file" | grep -q 'orvik\\-update@'; then
      fail "orvik-update@.$unit: Documentation= names $page, which does not describe the unit"
    fi
  done
done

# The exposure that systemd-analyze security gives the service, at most 2.0 of 10.
output=$(systemd-analyze security --offline=true "$units/orvik-update@bbs.service" 2>&1)
exposure=$(sed -n 's/^→ Overall exposure level for .*: \([0-9.]*\) .*/\1/p' <<<"$output")
if [ -z "$exposure" ]; then
  fail "systemd-analyze security gave no exposure level:"$'\n'"$output"
elif ! awk -v level="$exposure" 'BEGIN { exit !(level <= 2.0) }'; then
  fail "systemd-analyze security: exposure $exposure, above 2.0:"$'\n'"$(grep '✗' <<<"$output")"
fi

# verify only warns about a misspelt key: any word of it is a failure.
output=$(MANPATH=$prefix/share/man systemd-analyze verify "$units/orvik-update@bbs.service" \
         "$units/orvik-update@bbs.timer" 2>&1)
status=$?
[ "$status" -eq 0 ] && [ -z "$output" ] || fail "systemd-analyze verify: status $status:"$'\n'"$output"

finish "installed into a scratch prefix"
