#!/usr/bin/env bash
# Checks the Windows installer of an archive under Wine, in a Wine prefix of its own, as new:
# installed silently, it puts the archive's files under Program Files, the tools' folder on
# the system PATH once, the five event sources and one entry in Programs and Features with the
# version; the programs run through the PATH in a station directory, and each line they log
# reads back through its source's message file as Event Viewer shows it; the README's steps
# work as after the archive, and its scheduled task runs the installed update. Removed silently, it leaves nothing of its own and
# the station directory as it was; and it replaces an older version's installer.
#   check_msi.sh BUILD_DIR/ARCHIVE.zip [x64|x86]    (default x64)
# The installer beside the archive (packaging/build-msi), and the Windows build's
# bin/event_message.exe there too.
set -uo pipefail
. "$(dirname "$0")/check_common.sh" msi
. "$(dirname "$0")/../scripts/wine.sh"
zip=$(realpath "${1:?the Windows archive, beside its installer}")
arch=${2:-x64}
msi=${zip%.zip}.msi
event_message=$(dirname "$zip")/bin/event_message.exe
for file in "$msi" "$event_message"; do
  [ -f "$file" ] || { echo "check_msi.sh: no $file" >&2; exit 2; }
done
version=$(basename "$zip" | sed -n 's/.*-\([0-9][0-9.]*\)-windows-.*/\1/p')

# Windows Installer 3.1 (XP's) takes a package that asks for at most that version, 301.
summary=$(msiinfo suminfo "$msi")
installer=$(sed -n 's/^Version: \([0-9]*\).*/\1/p' <<<"$summary")
[ -n "$installer" ] && [ "$installer" -le 301 ] ||
  fail "the package asks for Windows Installer \"$installer\", newer than XP's 3.1 (301)"
case "$arch" in x64) platform='x64;1033' ;; x86) platform='Intel;1033' ;; esac
grep -qxF "Template: $platform" <<<"$summary" || fail "the package is not for $platform:"$'\n'"$summary"

# The prefix: made for this check, its server ended with it.
export WINEPREFIX=$scratch/prefix WINEDEBUG=-all
if [ "$arch" = x86 ]; then export WINEARCH=win32; else export WINEARCH=win64; fi
wine=$(wine_loader "$arch")
case "$wine" in /*) export WINELOADER=$wine ;; esac
trap 'wineserver -k >/dev/null 2>&1; rm -rf "$scratch"' EXIT
wine_log=$scratch/wine.log
# One server for the whole check: each Wine command starts sooner.
{ "$wine" wineboot -i && wineserver -w && wineserver -p; } >"$wine_log" 2>&1
answer=$("$wine" cmd /c echo prefix ready </dev/null 2>>"$wine_log" | tr -d '\r')
if [ "$answer" != "prefix ready" ]; then
  fail "a new $arch Wine prefix runs no program (through $wine):"$'\n'"$(cat "$wine_log")"
  finish "installer $(basename "$msi")"
  exit
fi

product="Orvik station tools ($arch)"
folder='C:\Program Files\Orvik station tools\'
installed=$WINEPREFIX/drive_c/Program\ Files/Orvik\ station\ tools
sources='HKLM\SYSTEM\CurrentControlSet\Services\EventLog\Application'
uninstall_keys='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
orvik=$WINEPREFIX/drive_c/ORVIK
unpacked=$scratch/unpacked
mkdir "$unpacked" && (cd "$unpacked" && unzip -q "$zip") || fail "cannot unpack $zip"

# A registry value as reg shows it, or nothing.
reg_value() {
  "$wine" reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
}

# The event sources' keys, one line each ("SOURCE"), and their values ("SOURCE NAME VALUE",
# tab-separated), in one look at the registry.
source_keys() {
  "$wine" reg query "$sources" /s 2>/dev/null | tr -d '\r' | awk '
    /^HKEY/ { n = split($0, parts, "\\"); key = parts[n]; print key; next }
    NF >= 3 { name = $1; sub(/^ *[^ ]+ +REG_[A-Z_]+ +/, ""); print key "\t" name "\t" $0 }'
}

system_path() { reg_value 'HKLM\System\CurrentControlSet\Control\Session Manager\Environment' PATH; }

# How many entries of the system PATH name the tools' folder, with or without its backslash.
path_entries() {
  system_path | tr ';' '\n' |
    grep -cixF -e "$folder" -e "${folder%\\}"
}

# The versions of the entries in Programs and Features named as this package, one a line.
listed_versions() {
  "$wine" reg query "$uninstall_keys" /s 2>/dev/null | tr -d '\r' | awk -v product="$product" '
    /^HKEY/ { if (name == product) print version; name = ""; version = ""; next }
    $1 == "DisplayName" { sub(/^ *DisplayName +REG_SZ +/, ""); name = $0 }
    $1 == "DisplayVersion" { sub(/^ *DisplayVersion +REG_SZ +/, ""); version = $0 }
    END { if (name == product) print version }'
}

run_msiexec() {
  local output status
  output=$("$wine" msiexec "$@" /qn 2>&1)
  status=$?
  [ "$status" -eq 0 ] || fail "msiexec $*: status $status:"$'\n'"$output"
}

check_installed() {
  local version=$1 program output keys value
  output=$(diff -r "$unpacked" "$installed" 2>&1) || fail "the installed files are not the archive's:"$'\n'"$output"
  keys=$(source_keys)
  for program in "${programs[@]}"; do
    value=$(awk -F '\t' -v key="$program" '$1 == key && $2 == "EventMessageFile" { print $3 }' <<<"$keys")
    [ "$value" = "$folder$program.exe" ] || fail "event source $program: EventMessageFile \"$value\""
    value=$(awk -F '\t' -v key="$program" '$1 == key && $2 == "TypesSupported" { print $3 }' <<<"$keys")
    [ "$value" = 0x7 ] ||
      fail "event source $program: TypesSupported \"$value\", not errors, warnings and information (0x7)"
  done
  [ "$(path_entries)" = 1 ] || fail "the system PATH names $folder $(path_entries) times, not once"
  [ "$(listed_versions)" = "$version" ] ||
    fail "Programs and Features lists \"$product\" as: \"$(listed_versions)\", not once as $version"
}

check_removed() {
  local program leftover output keys
  leftover=$(find "$installed" 2>/dev/null)
  [ -z "$leftover" ] || fail "the removal left files:"$'\n'"$leftover"
  keys=$(source_keys)
  for program in "${programs[@]}"; do
    ! grep -qx "$program" <<<"$keys" || fail "the removal left the event source $program"
  done
  [ "$(path_entries)" = 0 ] || fail "the removal left $folder on the system PATH"
  [ "$(system_path)" = "$path_before" ] ||
    fail "the removal left the system PATH other than before the install:"$'\n'"before: $path_before"$'\n'"after:  $(system_path)"
  # What the installer did not make stays: another program's source under the Application log.
  "$wine" reg query "$other_source" >/dev/null 2>&1 || fail "the removal took away $other_source, which it did not make"
  [ -z "$(listed_versions)" ] || fail "the removal left \"$product\" in Programs and Features"
  output=$(diff -r "$scratch/station-before" "$orvik" 2>&1) || fail "the removal changed C:\\ORVIK:"$'\n'"$output"
}

# Nothing else names the package either, Windows Installer's own records and its copy of the
# package included: the registry read where the server saves it when it stops, for the name
# that the product and its folder share. The last look: the server stays stopped, since
# services that a later command started would hold that command's pipes open.
check_nothing_left() {
  local leftover
  wineserver -k >/dev/null 2>&1
  wineserver -w
  leftover=$(grep -F 'Orvik station tools' "$WINEPREFIX"/*.reg; ls "$WINEPREFIX"/drive_c/windows/Installer/*.msi 2>/dev/null)
  [ -z "$leftover" ] || fail "the removal left in the registry or the installer's cache:"$'\n'"$leftover"
}

# Runs a Windows command line, with Wine telling each event logged (as testkit's
# kWineEventLogDebug); its output in $scratch/run.log, and its status.
run_logged() {
  (cd / && WINEDEBUG=trace+eventlog,warn+eventlog,err+eventlog,fixme+advapi \
    "$wine" "$@" >"$scratch/run.log" 2>&1 </dev/null)
}

# The one event that the run in $scratch/run.log logged, as "SOURCE ID TEXT", from Wine's
# trace of the calls: the source registered, the ID reported, the text (Wine's quoting off).
logged_event() {
  sed -n -e 's/.*:advapi:RegisterEventSourceW ([^,]*,L"\([^"]*\)").*/\1/p' \
    -e 's/.*:advapi:ReportEventW ([^,]*,[^,]*,[^,]*,\(0x[0-9a-f]*\),.*/\1/p' \
    -e 's/.*:eventlog:ReportEventW L"\(.*\)"$/\1/p' "$scratch/run.log" |
    sed 's/\\\(.\)/\1/g' | paste -sd ' '
}

# The line a run logged, shown through its source's message file (event_message does what
# Event Viewer does), must be the line itself.
check_event() {
  local what=$1 source id text shown
  read -r source id text <<<"$(logged_event)"
  if [ -z "$text" ] || [ "$(grep -c ':eventlog:ReportEventW' "$scratch/run.log")" -ne 1 ]; then
    fail "$what: not one event logged:"$'\n'"$(cat "$scratch/run.log")"
    return
  fi
  shown=$("$wine" "$event_message" "$source" "$id" "$text" 2>&1)
  [ "$shown" = "$text" ] ||
    fail "$what: event $id of $source shows as \"$shown\" through its message file, logged as \"$text\""
}

# Every program, found through the PATH, in a station directory that is no part of the package.
check_runs() {
  local command expected task status
  cp -r "$installed/examples/station" "$orvik" || { fail "cannot make C:\\ORVIK"; return; }
  while IFS='|' read -r command expected; do
    run_logged cmd /c "cd /d C:\\ORVIK && $command"
    status=$?
    [ "$status" = "$expected" ] || fail "$command: status $status, not $expected:"$'\n'"$(cat "$scratch/run.log")"
    check_event "$command"
  done <<'RUNS'
distserver REQUEST.MSG|0
distserver|1
tncclock 3,9600|0
reltak MOTPAS.TXT 0312$A0107|0
stationcheck C:\ORVIK|0
RUNS
  grep -q $'^SP LA1AB < LA1B\r$' "$orvik/MAIL.IN" 2>/dev/null || fail "distserver through the PATH delivered nothing"

  # The README's task for an installed copy: the one that finds update.exe through the PATH.
  task=$(sed -n 's/.*\/tr "\([^"]*\)".*/\1/p' "$installed/README.txt" | tr -d '\r' | grep -vF 'TOOLS\')
  if [ -z "$task" ]; then
    fail "README.txt shows no scheduled task for an installed copy"
  else
    # shellcheck disable=SC2086 # the text's words: the program and its command line
    run_logged $task
    status=$?
    [ "$status" -eq 0 ] && [ -s "$orvik/MOTDEPASSEDUJOUR.TXT" ] ||
      fail "the installed copy's scheduled task, $task: status $status, no C:\\ORVIK\\MOTDEPASSEDUJOUR.TXT:"$'\n'"$(cat "$scratch/run.log")"
    check_event "the scheduled task"
  fi
  cp -a "$orvik" "$scratch/station-before"
}

# README.txt's steps, followed as after the archive (doc/check_guide.sh), with the programs
# where the installer put them.
check_readme_after_install() {
  local output
  output=$(GUIDE_WINDOWS_INSTALLED=1 TESTKIT_EXE_SUFFIX=.exe TESTKIT_RUNNER="$wine" TESTKIT_BIN_DIR="$installed" \
           bash "$source_dir/doc/check_guide.sh" "$source_dir" "$scratch" 2>&1) ||
    fail "README.txt's steps after the installer:"$'\n'"$output"
}

path_before=$(system_path)
# Windows' Application log holds the sources of Windows' own programs; a new Wine prefix's
# holds none, and Wine's removal of the last source under it takes the empty key too, which
# only Wine shows. One source of another program, as on Windows.
other_source="$sources\Another program"
"$wine" reg add "$other_source" /v EventMessageFile /d 'C:\windows\system32\netmsg.dll' /f >/dev/null 2>&1 ||
  fail "cannot add $other_source"
run_msiexec /i "$msi"
check_installed "$version"
check_readme_after_install
check_runs
run_msiexec /x "$msi"
check_removed

# An older version's installer, then this one: one entry, this version's, and its files.
if older=$("$source_dir/packaging/build-msi" --version 0.9.0 "$zip" "$scratch" 2>"$scratch/older.log"); then
  run_msiexec /i "$older"
  [ "$(listed_versions)" = 0.9.0 ] || fail "the older installer lists \"$(listed_versions)\", not 0.9.0"
  run_msiexec /i "$msi"
  check_installed "$version"
  run_msiexec /x "$msi"
  check_removed
  check_nothing_left
else
  fail "packaging/build-msi --version 0.9.0:"$'\n'"$(cat "$scratch/older.log")"
fi

finish "installer $(basename "$msi")"
