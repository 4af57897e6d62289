#!/usr/bin/env bash
# Follows the station guide as a new operator does, and fails on any step that does not work
# as written or does not give what the guide shows.
#   check_guide.sh SOURCE_DIR BUILD_DIR
# On Linux: doc/station-guide.md. Each fenced block after a "<!-- guide: step -->" line runs,
# in order, as root, with bash -e, in a private mount namespace in which /etc, /usr and /var
# are overlays of the machine's own (so that dpkg, adduser and crontab work for real and leave
# the machine as it was), /srv, /run, /root and /home are empty, and /dev holds the usual
# nodes and two serial ports owned by dialout, as a PC has: COM1's is the pseudo-terminal of
# the TNC2 stand-in (tools/tnc2sim), which answers tncclock. The package is made from the
# source tree (copied as orvik-station-tools/ beside the steps) by the guide's own step, as a
# station makes it, with a key of its own. The block after
# "<!-- guide: output -->" is what the step before it prints: a line "..." stands for any
# lines, a line ending in "..." for any end of that line.
# The test machines run no systemd: a stand-in for its manager carries out the guide's
# systemctl commands as systemd would (enable and disable by systemctl itself, offline; a
# start runs the unit's command as its user with its settings file, without its sandbox),
# and a crontab that a step installs has its jobs run once as cron runs them.
# Against the Windows programs (TESTKIT_EXE_SUFFIX=.exe, TESTKIT_RUNNER=wine): the Windows
# README's command blocks (lines indented by two blanks that begin with a command) run in
# order, in one batch file as they are typed into one command prompt, under Wine, with the
# archive's pieces in C:\ORVIK\TOOLS (or, with GUIDE_WINDOWS_INSTALLED=1, as the installer put
# them in the prefix); a block indented by four blanks right after one is what
# it prints. Blocks that need a TNC2 or the Task Scheduler are not run (windows_not_run).
# KEEP_GUIDE_SCRATCH=1 keeps the steps and what they printed, for a look by hand.
set -uo pipefail
source_dir=$(cd "${1:?the source directory}" && pwd)
build_dir=$(cd "${2:?the build directory}" && pwd)
skip=77

scratch=$(mktemp -d "${TMPDIR:-/tmp}/station-guide-XXXXXX")
trap '[ -n "${KEEP_GUIDE_SCRATCH:-}" ] || rm -rf "$scratch"' EXIT
# The steps start in it, also those run as the station's user: open, as a clone under /root
# is not.
chmod 755 "$scratch"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Compares what a step printed with what the guide shows.
#   matches EXPECTED_FILE OUTPUT_FILE
matches() {
  awk -v expected="$1" '
    BEGIN { i = 0; n = 0; while ((getline line < expected) > 0) want[n++] = line }
    function fits(pattern, text) {
      if (pattern ~ /\.\.\.$/) return substr(text, 1, length(pattern) - 3) == substr(pattern, 1, length(pattern) - 3)
      return pattern == text
    }
    {
      if (i < n && want[i] == "...") {
        if (i + 1 < n && fits(want[i + 1], $0)) i += 2
        next
      }
      if (i < n && fits(want[i], $0)) { i++; next }
      bad = 1; exit
    }
    END { if (i < n && want[i] == "...") i++; exit !(bad == 0 && i == n) }' "$2"
}

# Shows a failed step: its commands, and what it printed unless that is a secret.
#   report_step STEP_FILE OUTPUT_FILE STATUS SECRET WHAT
report_step() {
  local shown
  if [ "$4" = yes ]; then
    shown="(its output is not shown: it holds the answer to a challenge)"
  else
    shown=$(cat "$2")
  fi
  fail "$5, status $3:"$'\n'"$(cat "$1")"$'\n'"--- it printed:"$'\n'"$shown"
}

# ---- Linux: the guide, in a private mount namespace --------------------------------------

# The guide's steps as files: NN.sh, with NN.expected and NN.secret beside it where the guide
# gives them.
extract_guide_steps() {
  awk -v dir="$scratch/steps" '
    /^<!-- guide: step(, its output is the answer)? -->$/ {
      kind = "sh"; n++; secret = ($0 ~ /answer/); next
    }
    /^<!-- guide: output -->$/ { kind = "expected"; next }
    kind != "" && /^```/ && !inside { inside = 1; file = sprintf("%s/%02d.%s", dir, n, kind); printf "" > file
                                      if (secret && kind == "sh") print "" > sprintf("%s/%02d.secret", dir, n)
                                      next }
    inside && /^```$/ { inside = 0; kind = ""; close(file); next }
    inside { print > file }' "$source_dir/doc/station-guide.md"
}

# Carries out the guide's systemctl commands without a running systemd. Written into the
# namespace's PATH ahead of /usr/bin.
write_manager_stand_in() {
  cat >"$scratch/manager/systemctl" <<'EOF'
#!/usr/bin/env bash
# systemctl without a running systemd: enable, disable and is-enabled by systemctl itself,
# which reads and changes only links when no manager runs; start runs a service's command as
# the unit says.
set -uo pipefail
verb=${1:?}
shift
now=no
units=()
for word in "$@"; do
  case "$word" in --now) now=yes ;; -*) echo "systemctl stand-in: no option $word" >&2; exit 2 ;; *) units+=("$word") ;; esac
done
case "$verb" in
  enable|disable|is-enabled) exec /usr/bin/systemctl "$verb" "${units[@]}" ;;
  start) ;;
  *) echo "systemctl stand-in: $verb is not carried out without a running systemd" >&2; exit 2 ;;
esac
[ "$now" = no ] || { echo "systemctl stand-in: start --now" >&2; exit 2; }
for unit in "${units[@]}"; do
  case "$unit" in *@*.service) ;; *) echo "systemctl stand-in: starts only template services: $unit" >&2; exit 2 ;; esac
  instance=${unit#*@}
  instance=${instance%.service}
  file=/usr/lib/systemd/system/${unit%%@*}@.service
  [ -f "$file" ] || { echo "Unit $unit not found." >&2; exit 5; }
  value() { sed -n "s/^$1=//p" "$file" | tail -n 1 | sed "s/%i/$instance/g"; }
  user=$(value User)
  settings=$(value EnvironmentFile)
  command=$(value ExecStart)
  umask_value=$(value UMask)
  [ -f "$settings" ] || { echo "$unit: the settings file $settings is missing" >&2; exit 1; }
  environment=()
  while IFS= read -r line; do
    case "$line" in ''|'#'*) continue ;; esac
    name=${line%%=*}
    environment+=("$line")
    command=${command//"\${$name}"/${line#*=}}
  done <"$settings"
  read -ra words <<<"$command"
  (umask "${umask_value:-0022}" &&
    exec setpriv --reuid="$user" --regid="$(id -g "$user")" --init-groups \
      env -i PATH=/usr/bin:/bin "${environment[@]}" "${words[@]}") || exit
done
EOF
  chmod 755 "$scratch/manager/systemctl"
}

# Every job of a crontab, once, as cron runs it: as its user, with cron's environment and the
# crontab's own settings, by /bin/sh. A good job prints nothing (cron would mail it).
#   run_cron_jobs USER CRONTAB_FILE
run_cron_jobs() {
  local user=$1 file=$2 line environment=() home
  home=$(getent passwd "$user" | cut -d: -f6)
  environment=(SHELL=/bin/sh PATH=/usr/bin:/bin HOME="$home" LOGNAME="$user")
  while IFS= read -r line; do
    case "$line" in ''|'#'*) continue ;; [A-Za-z_]*=*) environment+=("$line"); continue ;; esac
    read -r _ _ _ _ _ command <<<"$line"
    local output status=0
    output=$(cd / && setpriv --reuid="$user" --regid="$(id -g "$user")" --init-groups \
               env -i "${environment[@]}" /bin/sh -c "$command" 2>&1) || status=$?
    [ "$status" -eq 0 ] && [ -z "$output" ] ||
      fail "the cron job of $user \"$command\": status $status, printed:"$'\n'"$output"
  done <"$file"
}

# Inside the namespace: the machine as a fresh station sees it.
fresh_machine() {
  local dir
  mount --make-rprivate / || return
  # What the overlays write goes to a file system of its own: an overlay's upper directory
  # cannot be on an overlay, which a container's / is.
  mkdir -p "$scratch/overlay" && mount -t tmpfs -o mode=0755 tmpfs "$scratch/overlay" || return
  for dir in etc usr var; do
    mkdir -p "$scratch/overlay/$dir/upper" "$scratch/overlay/$dir/work"
    mount -t overlay overlay \
      -o "lowerdir=/$dir,upperdir=$scratch/overlay/$dir/upper,workdir=$scratch/overlay/$dir/work" "/$dir" || return
  done
  for dir in srv run root home; do mount -t tmpfs -o mode=0755 tmpfs "/$dir" || return; done
  mount -t tmpfs -o mode=0755 tmpfs /dev || return
  mknod -m 0666 /dev/null c 1 3 && mknod -m 0666 /dev/zero c 1 5 && mknod -m 0666 /dev/full c 1 7 &&
    mknod -m 0666 /dev/random c 1 8 && mknod -m 0666 /dev/urandom c 1 9 && mknod -m 0666 /dev/tty c 5 0 ||
    return
  ln -s /proc/self/fd /dev/fd
  mkdir /dev/shm /dev/pts
  mount -t devpts -o newinstance,ptmxmode=0666 devpts /dev/pts && ln -s pts/ptmx /dev/ptmx || return
  # The serial ports as udev leaves them on a PC, owned by dialout: COM1 is the TNC2
  # stand-in's pseudo-terminal, COM2 a port with nothing on it.
  "$scratch/tnc2sim" --link "$scratch/tnc2" >"$scratch/tnc2sim.log" 2>&1 &
  echo "$!" >"$scratch/tnc2sim.pid"
  local tries
  for tries in $(seq 100); do [ -e "$scratch/tnc2" ] && break; sleep 0.05; done
  local line
  line=$(readlink -e "$scratch/tnc2") || { echo "the TNC2 stand-in made no pseudo-terminal"; return 1; }
  mknod -m 0660 /dev/ttyS1 c 1 3 && touch /dev/ttyS0 && mount --bind "$line" /dev/ttyS0 &&
    chgrp dialout /dev/ttyS0 /dev/ttyS1 && chmod 0660 /dev/ttyS0 || return
  export PATH=$scratch/manager:/usr/sbin:/usr/bin:/sbin:/bin
  export LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive
  unset LC_ALL TNCCLOCK_COM1 TNCCLOCK_COM2 STATIONCHECK_TIMER_SETTINGS
}

# Inside the namespace: every step, then what the guide says the removal leaves.
follow_guide() {
  fresh_machine >"$scratch/fresh-machine.log" 2>&1 ||
    { fail "the namespace's fresh machine could not be made:"$'\n'"$(cat "$scratch/fresh-machine.log")"; return; }
  local step name status secret before
  for step in "$scratch"/steps/*.sh; do
    name=${step%.sh}
    secret=no
    [ -e "$name.secret" ] && secret=yes
    before=$(ls /var/spool/cron/crontabs 2>/dev/null)
    status=0
    (cd "$scratch/work" && exec bash -e -o pipefail "$step") </dev/null >"$name.raw" 2>&1 || status=$?
    # The programs' code page 437 as a UTF-8 terminal shows it.
    iconv -f CP437 -t UTF-8 <"$name.raw" | tr -d '\r' >"$name.out"
    if [ "$status" -ne 0 ]; then
      report_step "$step" "$name.out" "$status" "$secret" "the guide's step $(basename "$name")"
      return
    fi
    if [ -e "$name.expected" ] && ! matches "$name.expected" "$name.out"; then
      report_step "$step" "$name.out" "$status" "$secret" \
        "the guide's step $(basename "$name") printed other than the guide shows:"$'\n'"$(cat "$name.expected")"$'\n'"--- the step"
    fi
    local user
    for user in $(ls /var/spool/cron/crontabs 2>/dev/null); do
      grep -qx "$user" <<<"$before" || run_cron_jobs "$user" "/var/spool/cron/crontabs/$user"
    done
  done

  # What the guide says the removal leaves: no timer link, the station's own files.
  local left
  left=$(find /etc/systemd/system -name 'orvik-update@*' 2>/dev/null)
  [ -z "$left" ] || fail "after the removal, links of the timer are left:"$'\n'"$left"
  [ ! -e /usr/bin/distserver ] || fail "after the removal, /usr/bin/distserver is left"
  for left in /srv/orvik/INIT.SRV /srv/orvik/MAIL.IN /etc/orvik-station/update-bbs.conf; do
    [ -e "$left" ] || fail "after the removal, $left is gone; the guide says it stays"
  done
}

check_linux_guide() {
  if [ "$(id -u)" -ne 0 ] || ! unshare -m true 2>/dev/null; then
    echo "skipped: following the guide needs root and a private mount namespace (unshare -m)"
    exit "$skip"
  fi
  local command
  for command in dpkg adduser usermod runuser setpriv crontab systemctl; do
    command -v "$command" >/dev/null || { fail "no $command: the guide's steps need it"; return; }
  done
  mkdir -p "$scratch/steps" "$scratch/work" "$scratch/manager"
  chmod 755 "$scratch/work"
  extract_guide_steps
  [ -n "$(ls "$scratch/steps")" ] || { fail "the guide marks no step"; return; }
  write_manager_stand_in
  local output
  # The stand-in goes where the namespace still sees it: a clone under /root or /home is
  # hidden there by the fresh machine's own.
  cp "$build_dir/bin/tnc2sim" "$scratch/tnc2sim" || { fail "no TNC2 stand-in in $build_dir/bin"; return; }
  # The source tree where the guide's first step builds the package from it, as a clone holds
  # it: the tracked files and those not ignored, without any build.
  mkdir -p "$scratch/work/orvik-station-tools"
  if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard |
       xargs -0 -r sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh | tar --null -T - -cf -)
  else
    # The tree's entries, not "." itself, which builds beside this test change as it is read.
    (cd "$source_dir" && find . -mindepth 1 -maxdepth 1 ! -name 'build*' -printf '%P\0' | tar --null -T - -cf -)
  fi | tar -xf - -C "$scratch/work/orvik-station-tools" || { fail "the source tree could not be copied"; return; }
  export scratch source_dir build_dir
  export -f fresh_machine follow_guide fail matches report_step run_cron_jobs
  # The stand-in is stopped by the process id it was started with.
  output=$(unshare -m bash -c 'failures=0
                               trap '\''[ -s "$scratch/tnc2sim.pid" ] && kill "$(cat "$scratch/tnc2sim.pid")"'\'' EXIT
                               follow_guide; echo "failures=$failures"' 2>&1)
  local counted=${output##*failures=}
  [[ $counted =~ ^[0-9]+$ ]] || counted=1
  [ "$counted" -eq 0 ] || { echo "${output%failures=*}"; failures=$((failures + counted)); }
}

# ---- Windows: the README's command blocks under Wine ----------------------------------

# A block that holds one of these commands is not run, for the reason given.
windows_not_run=(
  "tncclock: a TNC2 on a COM port; Wine would open the machine's own port"
  "schtasks: the Task Scheduler, which Wine does not run"
)

# The README's blocks as one batch file, in one command prompt as the reader types them, each
# command followed by a check of its status; an echoed line between blocks tells them apart.
# NN.expected holds what a block prints where the README shows it; NN.secret marks the answer
# to a challenge.
extract_windows_blocks() {
  local not_run=() reason
  for reason in "${windows_not_run[@]}"; do not_run+=("${reason%%:*}"); done
  awk -v dir="$scratch/steps" -v not_run="${not_run[*]}" '
    BEGIN {
      split("set cd xcopy mkdir move copy echo stationcheck distserver reltak update tncclock schtasks", words, " ")
      for (w in words) command[words[w]] = 1
      split(not_run, skipped, " ")
      for (w in skipped) never[skipped[w]] = 1
      batch = dir "/guide.cmd"
      printf "@echo off\r\n" > batch
    }
    function flush() {
      if (nlines == 0) return
      run = 1
      for (k = 1; k <= nlines; k++) { split(lines[k], first, " "); if (first[1] in never) run = 0 }
      if (run) {
        n++
        printf "echo ==step %02d==\r\n", n > batch
        for (k = 1; k <= nlines; k++) {
          printf "%s\r\n", lines[k] > batch
          printf "if errorlevel 1 echo ==step %02d failed at: %s==\r\n", n, lines[k] > batch
          split(lines[k], first, " ")
          if (first[1] == "reltak") printf "" > sprintf("%s/%02d.secret", dir, n)
        }
        printf "" > sprintf("%s/%02d.sh", dir, n)
        for (k = 1; k <= nlines; k++) print lines[k] > sprintf("%s/%02d.sh", dir, n)
      }
      nlines = 0
      expecting = run
    }
    /^  [^ ]/ {
      line = substr($0, 3); split(line, first, " ")
      if (nlines > 0 || (first[1] in command)) { lines[++nlines] = line; blank = 0; next }
    }
    /^    [^ ]/ && expecting && nlines == 0 {
      print substr($0, 5) > sprintf("%s/%02d.expected", dir, n); next
    }
    /^ *$/ { flush(); next }
    { flush(); expecting = 0 }
    END { flush(); printf "echo ==end==\r\n" > batch }' "$source_dir/packaging/windows/README.txt"
}

check_windows_readme() {
  if [ -z "${WINEPREFIX:-}" ] || [ -z "${TESTKIT_RUNNER:-}" ] || [ -z "${TESTKIT_BIN_DIR:-}" ]; then
    echo "skipped: the Windows README is followed under the Windows stage's Wine prefix alone"
    exit "$skip"
  fi
  local station=$WINEPREFIX/drive_c/ORVIK
  if [ -e "$station" ]; then
    echo "skipped: C:\\ORVIK exists in this Wine prefix, and a station there is left alone"
    exit "$skip"
  fi
  mkdir -p "$scratch/steps" || return
  # The archive's pieces where "Extract All..." puts them; or, after the installer
  # (GUIDE_WINDOWS_INSTALLED=1, from the installer's check), none: the .msi put them in place.
  if [ -z "${GUIDE_WINDOWS_INSTALLED:-}" ]; then
    mkdir -p "$station/TOOLS/examples" || return
    cp "$TESTKIT_BIN_DIR"/*.exe "$station/TOOLS/" && cp -r "$source_dir/examples/station" "$station/TOOLS/examples/" ||
      { fail "the archive's pieces could not be put in C:\\ORVIK\\TOOLS"; return; }
  fi
  extract_windows_blocks
  cp "$scratch/steps/guide.cmd" "$WINEPREFIX/drive_c/guide-steps.cmd"
  local output status=0
  output=$(cd "$WINEPREFIX/drive_c" && $TESTKIT_RUNNER cmd /c 'C:\guide-steps.cmd' </dev/null 2>/dev/null |
           iconv -f CP437 -t UTF-8 | tr -d '\r' |
           sed 's/\(.\)\(==step [0-9][0-9]==\|==end==\)$/\1\n\2/') || status=$?
  rm -rf "$station" "$WINEPREFIX/drive_c/guide-steps.cmd"
  if [[ $output != *"==end=="* ]]; then
    # Without the answers to challenges.
    local secrets
    secrets=$(cd "$scratch/steps" && ls -- *.secret 2>/dev/null | sed 's/\.secret$//' | tr '\n' ' ')
    output=$(awk -v secrets=" $secrets" '/^==step [0-9]+==$/ { hidden = index(secrets, " " substr($0, 8, 2) " ") > 0
                                                               print; if (hidden) print "(not shown: the answer)"; next }
                                         !hidden' <<<"$output")
    fail "the README's commands under Wine did not run to their end (status $status):"$'\n'"$output"
    return
  fi
  local step name part secret
  for step in "$scratch"/steps/[0-9]*.sh; do
    name=${step%.sh}
    local number=${name##*/}
    part=$(awk -v begin="==step $number==" '$0 == begin { inside = 1; next } /^==step [0-9]+==$|^==end==$/ { inside = 0 } inside' <<<"$output")
    printf '%s\n' "$part" >"$name.out"
    secret=no
    [ -e "$name.secret" ] && secret=yes
    if grep -q "^==step $number failed at: " "$name.out"; then
      report_step "$step" "$name.out" "an error level" "$secret" "the Windows README's block $number"
    elif [ -e "$name.expected" ] && ! matches "$name.expected" "$name.out"; then
      report_step "$step" "$name.out" 0 "$secret" \
        "the Windows README's block $number printed other than the README shows:"$'\n'"$(cat "$name.expected")"$'\n'"--- the block"
    fi
  done
}

case "${TESTKIT_EXE_SUFFIX:-}" in
  .exe) check_windows_readme ;;
  *) check_linux_guide ;;
esac
[ "$failures" -eq 0 ] && echo "the guide was followed as written"
[ "$failures" -eq 0 ]
