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
    echo "missing packages; install them with:" >&2
    echo "  sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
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

build_packages=(g++ cmake ninja-build make)
# The manual pages' checks (groff, mandoc), the install check (file; systemd-analyze, which
# reads the units' pages with man), the power-loss tests' traces of the programs and the
# fault injection of the process tests (strace).
test_packages=(libgtest-dev faketime groff-base mandoc file systemd man-db strace)
# The Debian package's build and checks, and the Windows archive's.
package_packages=(dpkg-dev lintian file)
archive_packages=(file unzip)

# The fuzzing harnesses: Debian's clang with its libFuzzer runtime. Clang 16, since clang 14
# lacks what libstdc++'s std::source_location needs.
fuzz_packages=(clang-16 libclang-rt-16-dev)
fuzz_compiler=clang++-16

# The Windows build and its tests under Wine; without recommended packages `wine` must be named
# beside `wine64`, or there is no wine command.
windows_packages=(g++-mingw-w64-x86-64-posix googletest wine wine64)

# True when the Windows stage can run: its packages are there, or installed now as root.
windows_packages_ready() {
  local package
  for package in "${windows_packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      [ "$(id -u)" -eq 0 ] || return 1
      need_packages "${windows_packages[@]}"
      return 0
    fi
  done
}
