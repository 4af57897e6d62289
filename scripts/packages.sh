# Installs the Debian packages a script needs, when it runs as root; otherwise names the one
# apt-get line that is missing and stops. Sourced by the demo and test scripts.

need_packages() {
  local missing=()
  local package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages; install them, as root, with:" >&2
    echo "  apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
  echo "installing Debian packages: ${missing[*]}"
  # apt's own progress is shown only when it fails.
  local log
  log=$(mktemp)
  if { [ -n "${STATION_APT_UPDATED:-}" ] || apt-get update -qq -o DPkg::Lock::Timeout=900; } >"$log" 2>&1 &&
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
      -o DPkg::Lock::Timeout=900 \
      "${missing[@]}" >>"$log" 2>&1; then
    export STATION_APT_UPDATED=1
    rm -f "$log"
    return 0
  fi
  cat "$log" >&2
  rm -f "$log"
  echo "apt-get could not install: ${missing[*]}" >&2
  exit 1
}

# Stops, naming the Debian package, unless every command is on the PATH; as root it installs
# the package first when dpkg does not have it.
#   need_commands PACKAGE COMMAND...
need_commands() {
  local package=$1
  shift
  local command
  for command in "$@"; do
    command -v "$command" >/dev/null && continue
    need_packages "$package"
    command -v "$command" >/dev/null && continue
    echo "missing command $command, from Debian's package $package; install it, as root, with:" >&2
    echo "  apt-get install -y --no-install-recommends $package" >&2
    exit 1
  done
}

# Lets dpkg install packages of other architectures (multiarch: libc6:arm64, wine32:i386),
# when it runs as root; otherwise names the commands and stops. New lists are fetched after.
need_architectures() {
  local missing=()
  local architecture
  for architecture in "$@"; do
    dpkg --print-foreign-architectures | grep -qx "$architecture" || missing+=("$architecture")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing architectures; add them, as root, with:" >&2
    for architecture in "${missing[@]}"; do echo "  dpkg --add-architecture $architecture" >&2; done
    echo "  apt-get update" >&2
    exit 1
  fi
  echo "adding architectures to dpkg: ${missing[*]}"
  for architecture in "${missing[@]}"; do
    dpkg --add-architecture "$architecture" ||
      { echo "dpkg could not add the architecture $architecture" >&2; exit 1; }
  done
  unset STATION_APT_UPDATED
}

# Gives root a range of subordinate user and group ids, which autopkgtest's unshare server maps
# its root's users to, when root has none; otherwise names the lines that are missing.
need_subordinate_ids() {
  local file missing=()
  for file in /etc/subuid /etc/subgid; do
    grep -q '^root:' "$file" 2>/dev/null || missing+=("$file")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "root has no subordinate ids; add them with:" >&2
    for file in "${missing[@]}"; do echo "  echo root:1879048192:65536 | sudo tee -a $file" >&2; done
    exit 1
  fi
  echo "giving root subordinate ids in: ${missing[*]}"
  for file in "${missing[@]}"; do
    echo root:1879048192:65536 2>/dev/null >>"$file" ||
      { echo "could not give root subordinate ids in $file" >&2; exit 1; }
  done
}

# Installs debian/control's unmet Build-Depends, as Debian package names, when it runs as root;
# names them otherwise (need_packages). dpkg-checkbuilddeps ends with status 1 when anything is
# unmet, which is the case to act on, not to stop at; any other complaint of it stops the script.
#   need_build_depends [DPKG_CHECKBUILDDEPS_OPTION...]    (-a ARCH, -P PROFILES)
need_build_depends() {
  need_commands dpkg-dev dpkg-checkbuilddeps
  local report status=0 unmet
  report=$(dpkg-checkbuilddeps "$@" debian/control 2>&1) || status=$?
  [ "$status" -eq 0 ] && return 0
  unmet=$(sed -n 's/.*Unmet build dependencies: //p' <<<"$report" |
          sed -e 's/([^)]*)//g' -e 's/\[[^]]*\]//g' -e 's/<[^>]*>//g' -e 's/ *| *[^ ]*//g' -e 's/:native//g' \
              -e 's/\bdebhelper-compat\b/debhelper/g')
  if [ -z "$unmet" ] || grep -q 'Build conflicts' <<<"$report"; then
    echo "$report" >&2
    echo "dpkg-checkbuilddeps could not check debian/control's Build-Depends (status $status)" >&2
    exit 1
  fi
  # shellcheck disable=SC2086  # one word per package
  need_packages $unmet
}

# What packaging/build-deb needs before it builds, as root installed, named otherwise: dpkg-dev's
# commands; for a Raspberry Pi's package (arm64, armhf) Debian's cross toolchain and the
# target's C and C++ libraries, through multiarch, which dpkg-shlibdeps reads for Depends; then
# debian/control's Build-Depends for the build's profiles (cross and nocheck for a Pi's; nocheck
# when DEB_BUILD_OPTIONS leaves the tests out).
#   need_deb_build [ARCH]
need_deb_build() {
  local architecture=${1:-} cross_packages=() profiles=()
  need_commands dpkg-dev dpkg-buildpackage dpkg-checkbuilddeps dpkg-shlibdeps
  if [ -n "$architecture" ]; then
    case "$architecture" in
      arm64) cross_packages=(crossbuild-essential-arm64) ;;
      # The static ARMv5TE programs of the armel compiler, where that toolchain file is there.
      armhf) cross_packages=(crossbuild-essential-armhf)
             [ ! -f cmake/arm-linux-gnueabi.cmake ] || cross_packages+=(g++-arm-linux-gnueabi) ;;
      *) echo "packaging/build-deb: no Pi architecture $architecture (arm64 or armhf)" >&2; exit 2 ;;
    esac
    need_architectures "$architecture"
    need_packages "${cross_packages[@]}" "libc6:$architecture" "libstdc++6:$architecture"
    profiles=(-a"$architecture" -Pcross,nocheck)
  elif [[ " ${DEB_BUILD_OPTIONS:-} " == *" nocheck "* ]]; then
    profiles=(-Pnocheck)
  fi
  need_build_depends ${profiles[@]+"${profiles[@]}"}
}

build_packages=(g++ cmake ninja-build make)
# The manual pages' checks (groff, mandoc), the install check (file; systemd-analyze, which
# reads the units' pages with man), the power-loss tests' traces of the programs and the
# fault injection of the process tests (strace); the station guide's steps, followed as written
# (the package, which packaging/build-deb makes with dpkg-dev; adduser; cron's crontab).
test_packages=(libgtest-dev faketime groff-base mandoc file systemd man-db strace dpkg-dev adduser cron)
# What a destination keeps: an access list (acl's setfacl), FAT and exFAT volumes made
# (dosfstools, exfatprogs) and mounted through FUSE (fusefat, exfat-fuse, fuse3), an exFAT
# image through a loop device (mount's losetup), a power cut on a loop-mounted ext4 (e2fsprogs).
test_packages+=(acl dosfstools exfatprogs fusefat exfat-fuse fuse3 mount e2fsprogs)
# The Debian package's build (packaging/build-deb installs debian/control's Build-Depends
# itself) and the checks of every architecture's package; then the host's package's own tests:
# autopkgtest in an unshare root (newuidmap from uidmap), piuparts, the base root both start
# from (debootstrap), diffoscope for two builds that differ.
package_packages=(dpkg-dev lintian file)
package_test_packages=(autopkgtest uidmap piuparts debootstrap diffoscope-minimal)

# Where debootstrap and piuparts take Debian 12 from: STATION_DEBIAN_MIRROR, or the archive this
# machine's apt uses, read as apt reads its sources (sources.list, then sources.list.d/ in
# order; one-line .list entries and deb822 .sources stanzas), a security archive left out.
#   debian_mirror [APT_DIRECTORY]    (default /etc/apt)
debian_mirror() {
  if [ -n "${STATION_DEBIAN_MIRROR:-}" ]; then
    echo "$STATION_DEBIAN_MIRROR"
    return 0
  fi
  local dir=${1:-/etc/apt} file uri
  for file in "$dir/sources.list" "$dir"/sources.list.d/*; do
    [ -f "$file" ] || continue
    case "$file" in
      *.list) uri=$(awk '$1 == "deb" { sub(/^deb +(\[[^]]*\] +)?/, ""); if ($2 !~ /-security$/) { print $1; exit } }' "$file") ;;
      *.sources) uri=$(awk -v RS= '
        { types = uris = suites = ""; enabled = "yes"
          n = split($0, lines, "\n")
          for (i = 1; i <= n; i++) {
            if (lines[i] ~ /^#/) continue
            field = tolower(lines[i]); sub(/:.*/, "", field)
            value = lines[i]; sub(/^[^:]*: */, "", value)
            if (field == "types") types = value
            else if (field == "uris") uris = value
            else if (field == "suites") suites = value
            else if (field == "enabled") enabled = tolower(value)
          }
          if (enabled != "no" && (" " types " ") ~ / deb / && uris != "" && suites !~ /^[^ ]*-security( |$)/) {
            split(uris, first, " "); print first[1]; exit
          } }' "$file") ;;
      *) continue ;;
    esac
    [ -z "$uri" ] || { echo "${uri%/}"; return 0; }
  done
  echo "no Debian archive in $dir/sources.list or $dir/sources.list.d/ for debootstrap and piuparts;" \
       "name one in STATION_DEBIAN_MIRROR" >&2
  return 1
}
archive_packages=(file unzip)
# The Windows installer: msitools' wixl builds it, msibuild adds its PATH entry, msiinfo reads
# its summary in the check.
installer_packages=(wixl msitools unzip)

# The fuzzing harnesses: Debian's clang with its libFuzzer runtime. Clang 16, since clang 14
# lacks what libstdc++'s std::source_location needs.
fuzz_packages=(clang-16 libclang-rt-16-dev)
fuzz_compiler=clang++-16

# The Windows build and its tests under Wine; without recommended packages `wine` must be named
# beside `wine64`, or there is no wine command.
windows_packages=(g++-mingw-w64-x86-64-posix googletest wine wine64)

# 32-bit Windows: its MinGW-w64, 32-bit Wine, and the compiler of the tests' clock stand-in
# for 32-bit Wine's loader, which refuses a 64-bit library and calls the 64-bit time functions
# that Debian's libfaketime:i386 does not wrap.
windows_x86_architectures=(i386)
# The shipped programs come from the win32 thread model, which Windows XP runs; the tests' build
# keeps the POSIX one for its threads.
windows_x86_packages=(g++-mingw-w64-i686-win32 g++-mingw-w64-i686-posix binutils-mingw-w64-i686 googletest
                      wine wine64 wine32:i386 g++-i686-linux-gnu)

# A Raspberry Pi's builds and their tests under qemu-user: Debian's cross compilers, and the
# target's C and C++ libraries and libfaketime from Debian's multiarch packages, which the
# emulator runs the programs with and dpkg-shlibdeps reads for the package's Depends.
# The armhf package's programs come from Debian's armel compiler (ARMv5TE, linked statically),
# which every Pi runs, the ARMv6 ones included; its tests' build links them against that
# compiler's own shared libraries, for the preloaded clock, and against armel's GoogleTest
# (libgtest-dev:armel needs no other armel package: libc6:armel, which can lag the host's
# version through the security archive, is not installed).
pi_architectures=(arm64 armhf armel)
pi_packages=(g++-aarch64-linux-gnu g++-arm-linux-gnueabihf g++-arm-linux-gnueabi qemu-user
             libc6:arm64 libstdc++6:arm64 libfaketime:arm64 libgtest-dev:arm64
             libc6:armhf libstdc++6:armhf libfaketime:armhf libgtest-dev:armel)

# True when a stage's packages are there, or installed now as root (with the architectures
# they need); false when they are missing and cannot be installed.
#   packages_ready PACKAGES_ARRAY [ARCHITECTURES_ARRAY]
packages_ready() {
  local -n wanted=$1
  local package
  for package in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      [ "$(id -u)" -eq 0 ] || return 1
      if [ -n "${2:-}" ]; then
        local -n architectures=$2
        need_architectures "${architectures[@]}"
      fi
      need_packages "${wanted[@]}"
      return 0
    fi
  done
}
