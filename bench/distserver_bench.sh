#!/usr/bin/env bash
# How long one distribution run takes and how much memory it needs: a body sent to 80
# members, against copying the same bytes 80 times with cat and an fsync (each leaves the
# bytes on disk). Two anchors: plain cat, which copies inside the kernel, and cat appending
# (">>"), which like distserver writes through an appending descriptor, where no kernel copy
# serves and every byte goes through a buffer of cat's own. The body passes through the spool
# file, so the peak memory must not grow with it: the same for a 10 MB and a 100 KB body.
# The machine may be shared: the three commands take turns, run after run, and the medians
# are compared.
# Usage: bench/distserver_bench.sh [runs per command, default 7]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
need_packages "${build_packages[@]}" time

runs=${1:-7}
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

bodies=$(for _ in $(seq 1 "$members"); do printf 'body '; done)
plain_cat="cat $bodies > copies && sync copies"
appending_cat=": > copies && cat $bodies >> copies && sync copies"

# "seconds peak-kilobytes" of one run of a command, from a clean start.
timed() {
  rm -f MAIL.IN copies
  sync
  /usr/bin/time -f '%e %M' "$@" 2>&1 >/dev/null | tail -1
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
largest() { sort -n | tail -1; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }

printf '%-7s %12s %12s %12s %10s %10s %14s %14s\n' body "distserver s" "cat s" "cat >> s" "to cat" "to cat >>" \
  "distserver KB" "cat >> KB"
for size in 10485760 102400; do
  make_body "$size"
  { printf 'SP BENCH < LA9XYZ\r\nbenchmark\r\n'; cat body; } > REQUEST.MSG
  : > d.times; : > c.times; : > a.times
  for _ in $(seq 1 "$runs"); do
    timed "$distserver" REQUEST.MSG >> d.times
    [ -s MAIL.IN ] || { echo "distserver wrote no mail-in file" >&2; exit 1; }
    timed sh -c "$plain_cat" >> c.times
    timed sh -c "$appending_cat" >> a.times
  done
  d_time=$(cut -d' ' -f1 d.times | median)
  c_time=$(cut -d' ' -f1 c.times | median)
  a_time=$(cut -d' ' -f1 a.times | median)
  d_peak=$(cut -d' ' -f2 d.times | largest)
  a_peak=$(cut -d' ' -f2 a.times | largest)
  printf '%-7s %12s %12s %12s %10s %10s %14s %14s\n' "$((size / 1024))KB" "$d_time" "$c_time" "$a_time" \
    "$(ratio "$d_time" "$c_time")" "$(ratio "$d_time" "$a_time")" "$d_peak" "$a_peak"
done
echo "medians of $runs alternating runs; KB: the largest peak resident memory seen"
