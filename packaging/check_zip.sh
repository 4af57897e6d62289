#!/usr/bin/env bash
# Checks the Windows archive as a station unpacks it: the programs at its top, the
# README, the license and the manual pages as CR LF text within 80 columns, the README plain
# text, the pages' Windows forms, the example station byte for byte, and, where Wine is
# installed, its distserver.exe run on that station and the README's scheduled task run
# from C:\ORVIK\TOOLS.
#   check_zip.sh ARCHIVE.zip [x64|x86]    (default x64)
set -uo pipefail
. "$(dirname "$0")/check_common.sh" zip
. "$(dirname "$0")/../scripts/wine.sh"
zip=$(realpath "${1:?the .zip to check}")
arch=${2:-x64}
case "$arch" in
  x64) kind='PE32+ executable' ;;
  x86) kind='PE32 executable' ;;
  *) echo "check_zip.sh: no Windows architecture $arch" >&2; exit 2 ;;
esac

# Unpacked into a folder of the station's choosing: the files sit at the archive's top.
top=$scratch/TOOLS
output=$(mkdir "$top" && cd "$top" && unzip -q "$zip" 2>&1) || { echo "FAIL: unzip: $output"; exit 1; }

for program in "${programs[@]}"; do
  file "$top/$program.exe" 2>/dev/null | grep -q "$kind" ||
    fail "$program.exe is not a Windows $arch program at the archive's top: $(file "$top/$program.exe")"
done
# The x86 archive is the one for Windows XP.
if [ "$arch" = x86 ]; then
  exes=("${programs[@]/#/$top/}")
  output=$("$(dirname "$0")/check_windows_xp.sh" "${exes[@]/%/.exe}" 2>&1) || fail "not for Windows XP:"$'\n'"$output"
fi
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
cmp -s <(tr -d '\r' <"$top/README.txt") "$source_dir/packaging/windows/README.txt" ||
  fail "README.txt is not packaging/windows/README.txt"
for text in "${texts[@]}"; do
  # Characters, not bytes: a UTF-8 sequence of a rendered page counts once.
  output=$(tr -d '\r' <"$text" | LC_ALL=C awk '{ line = $0; gsub(/[\200-\277]/, "", line) }
           length(line) > 80 { print length(line) ": " $0 }')
  [ -z "$output" ] || fail "${text#"$top"/} has lines wider than 80 columns:"$'\n'"$output"
  output=$(tr -d '\r' <"$text" | grep -aE -- '[^ ](-|‐)$')
  [ -z "$output" ] || fail "${text#"$top"/} breaks a word or a name at a hyphen:"$'\n'"$output"
done
# Notepad shows Markdown as it stands: no fences, headings, tables or backquotes.
output=$(grep -nE '^(```|#|\|)|`' "$top/README.txt")
[ -z "$output" ] || fail "README.txt holds Markdown:"$'\n'"$output"

# The Windows forms of the examples, as cmd takes them: no quotes for $, set and %ERRORLEVEL%.
while read -r file form; do
  grep -qF -- "$form" "$top/$file" || fail "$file does not show the cmd form \"$form\""
done <<'FORMS'
man/tncclock.1.txt tncclock 2,$4B0
man/tncclock.1.txt set TNCCLOCK_COM1=COM5
man/reltak.1.txt reltak MOTPAS.TXT 0312$A0107
man/reltak.1.txt echo %ERRORLEVEL%
man/distserver.1.txt echo %ERRORLEVEL%
man/update.1.txt echo %ERRORLEVEL%
man/stationcheck.1.txt stationcheck C:\ORVIK
README.txt tncclock 2,$4B0
README.txt set TNCCLOCK_COM1=COM5
README.txt reltak MOTPAS.TXT 0312$A0107
README.txt echo %ERRORLEVEL%
FORMS

# The scheduled task's command, the same in both READMEs.
task_command() { sed -n 's/.*\/tr "\([^"]*\)".*/\1/p' "$1" | tr -d '\r'; }
task=$(task_command "$top/README.txt")
[ -n "$task" ] || fail "README.txt shows no schtasks /tr command"
[ "$(task_command "$source_dir/README.md")" = "$task" ] ||
  fail "README.md's scheduled task runs \"$(task_command "$source_dir/README.md")\", README.txt's \"$task\""
output=$(diff -r "$source_dir/examples/station" "$top/examples/station" 2>&1) ||
  fail "the example station differs from examples/station:"$'\n'"$output"

# The task's command as the Task Scheduler starts it, its text ("cmd /c ...") the command
# line of a program, with the archive
# unpacked into C:\ORVIK\TOOLS and the example station in C:\ORVIK. A prefix whose C:\ORVIK
# is a station's own is left alone.
check_task() {
  local orvik status
  orvik=$("$(wine_loader "$arch")" winepath -u 'C:\ORVIK' 2>/dev/null | tr -d '\r')
  if [ -z "$orvik" ] || [ -e "$orvik" ]; then
    echo "the scheduled task is not tried: C:\\ORVIK exists in this Wine prefix, or there is none"
    return
  fi
  cp -r "$top/examples/station" "$orvik" && cp -r "$top" "$orvik/TOOLS" || { fail "cannot make C:\\ORVIK"; return; }
  # shellcheck disable=SC2086 # the text's words: the program and its command line
  output=$(cd / && "$(wine_loader "$arch")" $task 2>&1)
  status=$?
  [ "$status" -eq 0 ] && [ -s "$orvik/MOTDEPASSEDUJOUR.TXT" ] ||
    fail "the scheduled task's command, $task: status $status, no C:\\ORVIK\\MOTDEPASSEDUJOUR.TXT:"$'\n'"$output"
  rm -rf "$orvik"
}

# The unpacked distserver.exe on a copy of the unpacked example station, where Wine can run it.
if command -v wine >/dev/null; then
  station=$scratch/station
  cp -r "$top/examples/station" "$station"
  output=$(cd "$station" && "$(wine_loader "$arch")" "$top/distserver.exe" REQUEST.MSG 2>&1)
  status=$?
  if [ "$status" -ne 0 ] || ! grep -q $'^SP LA1AB < LA1B\r$' "$station/MAIL.IN" 2>/dev/null; then
    fail "the archive's distserver.exe on its example station: status $status:"$'\n'"$output"
  fi
  check_task
fi

finish "archive $(basename "$zip")"
