#!/usr/bin/env bash
# Installs the Debian packages the build needs, when they are missing. As root it runs
# apt-get itself; otherwise it prints the exact line to run and fails.
# Usage: scripts/install-deps.sh [--command | --fuzz | --no-viewer] [--log FILE]
#   --command   only what the libraries and the vexcld command need (no tests, no benchmarks,
#               no Python package)
#   --fuzz      also the compiler and runtime of the fuzz targets
#   --no-viewer without the page tests' browser and the client that fetches the page's
#               renderer when the build is configured (vexcld view then cannot make a page)
#   --log FILE  append apt-get's output to FILE instead of stderr
set -euo pipefail

build=(cmake ninja-build g++)
command=(libcli11-dev nlohmann-json3-dev)
checks=(libgtest-dev libgmock-dev libbenchmark-dev python3)
# The Python package and its tests, for Debian's interpreter (/usr/bin/python3).
python=(python3-dev pybind11-dev python3-numpy python3-pytest python3-dask python3-distributed)
# The page tests of vexcld view, and the client that fetches the page's renderer.
viewer=(chromium npm)
packages=("${build[@]}" "${command[@]}" "${checks[@]}" "${python[@]}" "${viewer[@]}")
log=/dev/stderr
while [ $# -gt 0 ]; do
  case "$1" in
    --command) packages=("${build[@]}" "${command[@]}") ;;
    --fuzz) packages+=(clang libclang-rt-dev) ;;
    --no-viewer)
      kept=()
      for p in "${packages[@]}"; do
        [[ " ${viewer[*]} " == *" $p "* ]] || kept+=("$p")
      done
      packages=("${kept[@]}") ;;
    --log)
      [ $# -ge 2 ] || { echo "install-deps.sh: --log needs a file" >&2; exit 2; }
      log="$2"
      shift ;;
    *) echo "install-deps.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  if [ "$log" = /dev/stderr ]; then
    echo "installing: ${missing[*]}" >&2
  else
    echo "installing: ${missing[*]} (apt-get output in $log)" >&2
  fi
  export DEBIAN_FRONTEND=noninteractive
  {
    apt-get install -y --no-install-recommends "${missing[@]}" ||
      { apt-get update && apt-get install -y --no-install-recommends "${missing[@]}"; }
  } >>"$log" 2>&1 || { echo "installing failed; see $log" >&2; exit 1; }
else
  echo "missing packages; install them with:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
