#!/usr/bin/env bash
# The test command on machines that cannot run its tests: a chroot into a plain directory, one
# whose / is a mount point but has no /dev/pts, one without the /dev/console that autopkgtest
# needs, and one with both that is still a chroot, which the kernel refuses user namespaces.
# Each must end at once with one line naming the cause and what to do, before any set-up. The
# chroot holds the host's own /usr, bound, and a copy of the tree's scripts.
# Run as root.
#   machine_check_test.sh SOURCE_DIR
set -uo pipefail
source_dir=$(cd "${1:?the source directory}" && pwd)
if [ "$(id -u)" -ne 0 ] || ! unshare -m true 2>/dev/null; then
  echo "skipped: chroots and their mounts need root and a private mount namespace (unshare -m)"
  exit 77
fi
scratch=$(mktemp -d "${TMPDIR:-/tmp}/station-machine-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export scratch source_dir

# In a private mount namespace: the chroot's directories, then each case. Prints one
# "CASE STATUS" line and the test command's stderr for each.
# shellcheck disable=SC2016  # expanded in the namespace
unshare -m --propagation private bash -uo pipefail -c '
  root=$scratch/root
  mkdir -p "$root"/{usr,etc,proc,dev,tmp,tree}
  for link in bin sbin lib lib32 lib64 libx32; do [ -L "/$link" ] && cp -P "/$link" "$root/$link"; done
  # Read-only: a test command that went on past its check could change nothing of the host.
  for dir in usr etc; do
    mount --bind "/$dir" "$root/$dir" && mount -o remount,bind,ro "$root/$dir"
  done
  mount -t proc proc "$root/proc"
  cp -r "$source_dir/scripts" "$source_dir/debian" "$root/tree/"
  run() {
    local status=0
    chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin /usr/bin/bash -c \
      "cd /tree && scripts/test --setup-only $2" >"$scratch/$1.out" 2>"$scratch/$1.err" || status=$?
    echo "$1 $status"
  }
  run plain-directory tests
  # The root made a mount point of its own: the mounts in it stay beneath.
  mount --rbind "$root" "$root"
  run no-pts tests
  mkdir -p "$root/dev/pts"
  mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts"
  ln -s pts/ptmx "$root/dev/ptmx"
  run no-console debian_package
  touch "$root/dev/console"
  mount --bind /dev/console "$root/dev/console"
  run chroot-with-pts debian_package
' >"$scratch/results" 2>"$scratch/namespace.err"

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
# Each case: its name, and words its one line must hold.
cases=(
  "plain-directory|/ is no mount point|not with chroot"
  "no-pts|no /dev/pts|mount -t devpts"
  "no-console|no /dev/console|mknod"
  "chroot-with-pts|user namespaces are refused|not with chroot"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name cause remedy <<<"$entry"
  status=$(sed -n "s/^$name //p" "$scratch/results")
  err=$(cat "$scratch/$name.err" 2>/dev/null)
  out=$(cat "$scratch/$name.out" 2>/dev/null)
  if [ "$status" != 1 ] || [ "$(wc -l <<<"$err")" -ne 1 ] || [[ $err != *"$cause"* ]] || [[ $err != *"$remedy"* ]] ||
     [ -n "$out" ]; then
    fail "$name: status ${status:-none}, not 1 with one line naming \"$cause\" and \"$remedy\";" \
         "stderr:"$'\n'"$err"$'\n'"stdout:"$'\n'"$out"$'\n'"the namespace:"$'\n'"$(cat "$scratch/namespace.err")"
  fi
done
echo "$failures failures"
[ "$failures" -eq 0 ]
