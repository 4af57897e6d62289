#!/usr/bin/env bash
# How long one distribution run takes and how much memory it needs: a body sent to 80
# members, against copying the same bytes 80 times with cat and an fsync (both leave the
# bytes on disk). The body passes through the spool file, so the peak memory must not grow
# with it: the same for a 10 MB and a 100 KB body.
# Usage: bench/distserver_bench.sh [runs per measure, default 3]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
need_packages "${build_packages[@]}" time

runs=${1:-3}
members=80
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build-bench --target distserver >/dev/null
distserver=$PWD/build-bench/bin/distserver

work=$(mktemp -d "${TMPDIR:-/var/tmp}/distserver-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

# INIT.SRV: the call line, twelve more settings lines, the mail-in line.
{
  printf 'LA1B.#SOR.NOR.EU\r\n'
  for i in $(seq 2 13); do printf 'setting %d\r\n' "$i"; done
  printf 'MAIL.IN\r\n'
} > INIT.SRV
for i in $(seq 1 "$members"); do printf 'LA%dXX\r\n' "$i"; done > BENCH.DAT
printf '*END\r\n' >> BENCH.DAT

# A body of `bytes` bytes in lines of 70 characters, CR LF included.
make_body() {
  local bytes=$1
  local line
  line="$(printf '%068d' 0 | tr 0 x)"
  awk -v n=$((bytes / 70)) -v line="$line" 'BEGIN { for (i = 0; i < n; i++) printf "%s\r\n", line }' > body
}

# "seconds peak-kilobytes" of one command, the best time of $runs.
measure() {
  local best_time="" peak=0 t k
  for _ in $(seq 1 "$runs"); do
    rm -f MAIL.IN copies
    sync
    read -r t k < <(/usr/bin/time -f '%e %M' "$@" 2>&1 >/dev/null | tail -1)
    if [ -z "$best_time" ] || awk -v a="$t" -v b="$best_time" 'BEGIN { exit !(a < b) }'; then best_time=$t; fi
    [ "$k" -gt "$peak" ] && peak=$k
  done
  echo "$best_time $peak"
}

printf '%-8s %14s %14s %8s %16s %16s\n' body "distserver s" "cat+fsync s" ratio "distserver KB" "cat+fsync KB"
for size in 10485760 102400; do
  make_body "$size"
  { printf 'SP BENCH < LA9XYZ\r\nbenchmark\r\n'; cat body; } > REQUEST.MSG
  read -r d_time d_peak < <(measure "$distserver" REQUEST.MSG)
  [ -s MAIL.IN ] || { echo "distserver wrote no mail-in file" >&2; exit 1; }
  read -r c_time c_peak < <(measure sh -c 'for i in $(seq 1 '"$members"'); do cat body; done > copies && sync copies')
  ratio=$(awk -v d="$d_time" -v c="$c_time" 'BEGIN { if (c > 0) printf "%.2f", d / c; else print "-" }')
  label=$((size / 1024))KB
  printf '%-8s %14s %14s %8s %16s %16s\n' "$label" "$d_time" "$c_time" "$ratio" "$d_peak" "$c_peak"
done
