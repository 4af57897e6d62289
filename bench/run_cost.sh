#!/usr/bin/env bash
# What a distribution run costs against the least it could: on each kind of work, distserver
# and its reference take turns, run after run (bench/alternate.c), all pinned to one core, and
# the medians are compared.
#   small     the example request, again and again in one station, against the least a run
#             must do (bench/run_limit.c, in C: read the request and the list, lock, one
#             appending write of the same bytes, fsync, one log line) and against cat >>
#   members   a 1 KB body to 10 000 and 100 000 members, against cat of the same bytes + sync
#   body      a 10 MB body to 80 members, against cat appending (>>) the body 80 times + sync
#   directory a run with MAIL.IN removed first (as after an import), in a station directory
#             with 100 000 other files, against the same run in one without them
#   check     stationcheck in those two station directories, which hold update's destination
# As root the runs take place in a private mount namespace whose /dev/log is a socket of the
# bench's own, so that each run's log line goes where a system log's would; otherwise there is
# no /dev/log and the log lines go nowhere (said so).
# Usage: bench/run_cost.sh [ROUNDS, default 300 for small runs; fewer for the longer kinds]
#        BENCH_CORE=N picks the core (default: the last one); BENCH_WORK=KIND,... some kinds;
#        BENCH_BIN=DIR measures the distserver and stationcheck in DIR (an older build's).
set -euo pipefail
cd "$(dirname "$0")/.."
tree=$PWD

if [ "${1:-}" != --measure ]; then
  . scripts/packages.sh
  need_packages "${build_packages[@]}"
  cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
  cmake --build build-bench --target distserver stationcheck >/dev/null
  mkdir -p build-bench/bench
  for tool in alternate run_limit; do
    cc -O2 -Wall -Wextra -Werror -o "build-bench/bench/$tool" "bench/$tool.c"
  done
  work=$(mktemp -d "${TMPDIR:-/var/tmp}/run-cost-XXXXXX")
  trap 'rm -rf "$work"' EXIT
  if [ "$(id -u)" -eq 0 ]; then
    unshare -m --propagation private "$0" --measure "$work" "$@"
  else
    echo "not root: no private /dev/log, the runs' log lines go nowhere" >&2
    "$0" --measure "$work" "$@"
  fi
  exit
fi

work=$2
rounds=${3:-300}
core=${BENCH_CORE:-$(($(nproc) - 1))}
kinds=${BENCH_WORK:-small,members,body,directory,check}
bin=${BENCH_BIN:-$tree/build-bench/bin}
alternate=$tree/build-bench/bench/alternate
limit=$tree/build-bench/bench/run_limit
socket=$work/log.sock

# The bench's own /dev: the host's devices, and its log socket as /dev/log.
if [ "$(id -u)" -eq 0 ]; then
  mkdir "$work/host-dev"
  mount --bind /dev "$work/host-dev"
  mount -t tmpfs -o mode=755 tmpfs /dev
  for device in null zero full random urandom; do
    : > "/dev/$device"
    mount --bind "$work/host-dev/$device" "/dev/$device"
  done
  ln -s /proc/self/fd /dev/fd
  ln -s "$socket" /dev/log
fi

# INIT.SRV: the call line, twelve more settings lines, the mail-in line.
settings() {
  printf 'LA1B.#SOR.NOR.EU\r\n'
  for i in $(seq 2 13); do printf 'setting %d\r\n' "$i"; done
  printf 'MAIL.IN\r\n'
}

# A station in directory $1: a list of $2 members and a request with a body of $3 bytes, in
# lines of 70 characters with their CR LF.
make_station() {
  local dir=$1 members=$2 bytes=$3
  mkdir -p "$dir"
  settings > "$dir/INIT.SRV"
  awk -v n="$members" 'BEGIN { for (i = 1; i <= n; i++) printf "LA%dXX\r\n", i; print "*END\r" }' > "$dir/BENCH.DAT"
  awk -v n=$((bytes / 70)) 'BEGIN { l = sprintf("%68s", ""); gsub(/ /, "x", l); for (i = 0; i < n; i++) printf "%s\r\n", l }' \
    > "$dir/body"
  { printf 'SP BENCH < LA9XYZ\r\nbenchmark\r\n'; cat "$dir/body"; } > "$dir/REQUEST.MSG"
}

# COPIES in station $1: the bytes a run appends there, from a run of distserver itself.
take_copies() {
  (cd "$1" && rm -f MAIL.IN && "$bin/distserver" REQUEST.MSG && mv MAIL.IN COPIES)
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# Every longer run starts on a disk with nothing left to write (the setup's sync): otherwise a
# run pays for the writeback of the hundreds of megabytes that the one before it left.
# Prints one row per reference: the work, distserver's median, the reference's, the ratio.
#   measure WORK ROUNDS SETUP DISTSERVER-COMMAND NAME REFERENCE [NAME REFERENCE...]
measure() {
  local work_name=$1 runs=$2 setup=$3 measured=$4
  shift 4
  local names=() commands=()
  while [ $# -gt 0 ]; do
    names+=("$1")
    commands+=("$2")
    shift 2
  done
  local medians
  mapfile -t medians < <(taskset -c "$core" "$alternate" -l "$socket" ${setup:+-s "$setup"} "$runs" "$measured" \
    "${commands[@]}" | cut -f1)
  for i in "${!names[@]}"; do
    printf '%-44s %12s %12s %8s  %s\n' "$work_name" "${medians[0]}" "${medians[$((i + 1))]}" \
      "$(ratio "${medians[0]}" "${medians[$((i + 1))]}")" "${names[$i]}"
  done
}

wanted() { [[ ",$kinds," == *",$1,"* ]]; }
few() { local n=$((rounds / $1)); echo $((n < 3 ? 3 : n)); }

printf '%-44s %12s %12s %8s  %s\n' work "measured µs" "reference µs" ratio reference
if wanted small; then
  cp -r examples/station "$work/small"
  take_copies "$work/small"
  measure "small: the example request" "$rounds" "" "@$work/small $bin/distserver REQUEST.MSG" \
    "least run (run_limit)" "@$work/small $limit REQUEST.MSG DXNEWS.DAT COPIES LIMIT.IN" \
    "cat COPIES >> MAIL.IN" "@$work/small cat COPIES >>CAT.IN"
fi
if wanted members; then
  for members in 10000 100000; do
    make_station "$work/m$members" "$members" 1024
    take_copies "$work/m$members"
    measure "members: $members, 1 KB body" "$(few $((members / 100)))" "rm -f $work/m$members/MAIL.IN $work/m$members/CAT.IN; sync" \
      "@$work/m$members $bin/distserver REQUEST.MSG" \
      "cat + sync" "@$work/m$members cat COPIES >CAT.IN ; @$work/m$members sync CAT.IN"
  done
fi
if wanted body; then
  make_station "$work/body" 80 10485760
  bodies=$(for _ in $(seq 1 80); do printf 'body '; done)
  measure "body: 10 MB to 80 members" "$(few 60)" "rm -f $work/body/MAIL.IN $work/body/CAT.IN; sync" \
    "@$work/body $bin/distserver REQUEST.MSG" \
    "cat >> + sync" "@$work/body cat $bodies>>CAT.IN ; @$work/body sync CAT.IN"
fi
if wanted directory || wanted check; then
  # Both hold update's destination, as a station does after update's first night.
  for station in few many; do
    cp -r examples/station "$work/$station"
    printf 'XXXXXXXX\r\n' > "$work/$station/MOTDEPASSEDUJOUR.TXT"
  done
  (cd "$work/many" && seq -f 'M%06g.MSG' 1 100000 | xargs touch)
fi
if wanted directory; then
  measure "directory: 100 000 other files, no MAIL.IN" "$(few 3)" "rm -f $work/few/MAIL.IN $work/many/MAIL.IN" \
    "@$work/many $bin/distserver REQUEST.MSG" \
    "the same without them" "@$work/few $bin/distserver REQUEST.MSG"
fi
if wanted check; then
  measure "check: stationcheck, 100 000 other files" "$(few 3)" "" "@$work/many $bin/stationcheck" \
    "the same without them" "@$work/few $bin/stationcheck"
fi
echo "medians of alternating runs on core $core; $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
