#!/usr/bin/env bash
# Checks the manual pages of this folder:
#   check_pages.sh lint                renders every page with warnings on; any warning fails
#   check_pages.sh synopsis BIN_DIR    each page's SYNOPSIS against its program's --help usage line
#   check_pages.sh rendered            what man shows at 80 columns: no line wider, no word
#                                      hyphenated or name broken at a line end, no line
#                                      stretched into wide gaps, the NAME line
#                                      and SEE ALSO that lead to the other pages, the examples
#                                      whose empty lines count (INIT.SRV, reltak's answer) whole
# The programs run as the process tests run them: TESTKIT_BIN_DIR, TESTKIT_EXE_SUFFIX and
# TESTKIT_RUNNER (wine, or a cross build's emulator) choose the build.
set -uo pipefail
pages_dir=$(cd "$(dirname "$0")" && pwd)
pages=("$pages_dir"/*.[1-8])
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

lint() {
  local page warnings
  for page in "${pages[@]}"; do
    warnings=$(groff -man -ww -z -Tutf8 "$page" 2>&1; mandoc -Tlint -Wwarning "$page" 2>&1)
    [ -z "$warnings" ] || fail "$(basename "$page") renders with warnings:"$'\n'"$warnings"
  done
}

# Blanks, letter case and the synopsis's own brackets aside, the two must read the same.
normalized() { tr -d '[:space:][]<>' | tr 'A-Z' 'a-z'; }

# The SYNOPSIS section as a reader sees it, on one line.
rendered_synopsis() {
  groff -man -Tutf8 -P-cbou -rLL=300n -rHY=0 "$1" |
    sed -n '/^SYNOPSIS$/,/^[A-Z]/{/^[A-Z]/!p}' | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'
}

# What a run of the program prints, as UTF-8 text without carriage returns.
usage_output() {
  local program=$1 arguments=$2 bin_dir=$3
  local command=("${TESTKIT_BIN_DIR:-$bin_dir}/$program${TESTKIT_EXE_SUFFIX:-}")
  # The runner's words (an emulator's options too) split at blanks.
  [ -z "${TESTKIT_RUNNER:-}" ] || command=($TESTKIT_RUNNER "${command[@]}")
  [ "$arguments" = - ] || command+=($arguments)
  local scratch
  scratch=$(mktemp -d)
  # In an empty directory, with no COM port behind either name: nothing is touched.
  (cd "$scratch" && TNCCLOCK_COM1=/nonexistent TNCCLOCK_COM2=/nonexistent "${command[@]}" \
    </dev/null 2>&1) | iconv -f CP437 -t UTF-8 | tr -d '\r\a'
  rm -rf "$scratch"
}

synopsis() {
  local bin_dir page name entry program arguments expression output usage shown
  bin_dir=$(cd "$1" && pwd) || return
  for page in "${pages[@]}"; do
    name=$(basename "$page")
    entry=$(grep -v '^#' "$pages_dir/synopses" | awk -v page="$name" '$1 == page')
    if [ -z "$entry" ]; then
      # Section 1 is the programs: each page's synopsis must be checked.
      [[ $name != *.1 ]] || fail "$name has no line in man/synopses"
      continue
    fi
    read -r _ program arguments expression <<<"$entry"
    output=$(usage_output "$program" "$arguments" "$bin_dir")
    usage=$(sed -n "$expression" <<<"$output" | head -n 1)
    shown=$(rendered_synopsis "$page")
    if [ -z "$usage" ]; then
      fail "$name: $program printed no usage line; it printed:"$'\n'"$output"
    elif [ "$(normalized <<<"$usage")" != "$(normalized <<<"$shown")" ]; then
      fail "$name: the SYNOPSIS reads \"$shown\", the program's usage line \"$usage\""
    fi
  done
}

# A page as man shows it on an 80-column terminal, without its bold and underlining.
# col too reads UTF-8: in the C locale of a bare environment it writes each byte of a
# character as \xNN text.
man_output() { LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$1" 2>&1 | LC_ALL=C.UTF-8 col -bx; }

# Lines wider than 80 characters (not bytes: a UTF-8 sequence counts once), with their widths.
wide_lines() {
  LC_ALL=C awk '{ text = $0; gsub(/[\200-\277]/, "", text) } length(text) > 80 { print length(text) ": " $0 }'
}

# The text of one section, its heading left out.
section() { sed -n "/^$1\$/,/^[A-Z]/{/^[A-Z]/!p}"; }

rendered() {
  local page name output lines reference numbers
  for page in "${pages[@]}"; do
    name=$(basename "$page")
    output=$(man_output "$page")
    lines=$(wide_lines <<<"$output")
    [ -z "$lines" ] || fail "$name: man shows lines wider than 80 columns:"$'\n'"$lines"
    # A line that ends in a hyphen is a word or a name cut in two: a file name copied from it
    # would be wrong.
    lines=$(grep -aE -- '[^ ](-|‐)$' <<<"$output")
    [ -z "$lines" ] || fail "$name: man breaks a word or a name at a hyphen:"$'\n'"$lines"
    # A text line stretched to the right margin around a long name shows wide gaps between
    # words (a tagged paragraph's tag, before column 15, is not text).
    lines=$(awk '/^       [^ ]/ && substr($0, 15) ~ /[^ ]    +[^ ]/' <<<"$output")
    [ -z "$lines" ] || fail "$name: man stretches lines into wide gaps:"$'\n'"$lines"
    # apropos orvik finds every page by its NAME line.
    section NAME <<<"$output" | grep -q Orvik || fail "$name: the NAME line does not say Orvik"
    for reference in 'stationcheck(1)' 'orvik-station(5)'; do
      [ "$reference" = "${name%.*}(${name##*.})" ] && continue
      section 'SEE ALSO' <<<"$output" | grep -qF "$reference" || fail "$name: SEE ALSO does not name $reference"
    done
  done
  # Examples whose empty lines count show every line, numbered, the empty ones too: man
  # squeezes empty lines of an example away.
  whole_example orvik-station.5 'A  *minimal  *INIT.SRV' 14
  whole_example reltak.1 'A  *successful  *run  *prints' 3
}

# The numbered lines of the example that follows the text `start` in `page` are 1 to `last`.
whole_example() {
  local page=$1 start=$2 last=$3 numbers
  numbers=$(man_output "$pages_dir/$page" | sed -n "/$start/,/^[A-Z]/p" |
            sed -n 's/^ *\([0-9][0-9]*\)\( .*\)\{0,1\}$/\1/p' | tr '\n' ' ')
  [ "$numbers" = "$(seq -s ' ' 1 "$last") " ] ||
    fail "$page: the example after \"$start\" shows the lines \"$numbers\", not 1 to $last"
}

case ${1:-} in
  lint) lint ;;
  synopsis) synopsis "${2:?the directory of the programs}" ;;
  rendered) rendered ;;
  *) echo "usage: $0 lint | synopsis BIN_DIR | rendered" >&2; exit 2 ;;
esac
echo "${#pages[@]} pages checked, $failures failures"
[ "$failures" -eq 0 ]
