# The Wine loader that starts a Windows program of one architecture. Once 32-bit Wine is
# installed beside the 64-bit one, the `wine` command goes through the 32-bit loader first,
# which cannot run a 64-bit prefix; Debian keeps each loader in /usr/lib/wine, with no
# `wine64` command on the PATH. Sourced by the test script and the archive check.
#   wine_loader x64|x86

wine_loader() {
  local loader
  case "$1" in
    x64) loader=/usr/lib/wine/wine64 ;;
    x86) loader=/usr/lib/wine/wine ;;
    *) echo "wine_loader: no architecture $1" >&2; return 1 ;;
  esac
  if [ -x "$loader" ]; then
    echo "$loader"
  else
    echo wine
  fi
}
