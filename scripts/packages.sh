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
  if [ -z "${STATION_APT_UPDATED:-}" ]; then
    apt-get update -qq
    export STATION_APT_UPDATED=1
  fi
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

build_packages=(g++ cmake ninja-build make)
test_packages=(libgtest-dev faketime)
