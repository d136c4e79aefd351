#!/usr/bin/env bash
# Installs the missing Debian packages, configures and builds.  Sourced by
# ./kbx and ./check; BUILD_DIR may name another build folder.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$here/build}"

missing=()
# Names that installed packages provide count as installed (another vendor's
# nodejs package provides npm and conflicts with Debian's).
provided=" $(dpkg-query -W -f='${Status} ${Provides}\n' 2>/dev/null | grep '^install ok installed' |
  cut -d' ' -f4- | tr ',' '\n' | sed 's/(.*)//; s/ //g' | tr '\n' ' ') "
while read -r pkg; do
  [[ -z "$pkg" || "$pkg" == \#* ]] && continue
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" &&
    [[ "$provided" != *" $pkg "* ]]; then
    missing+=("$pkg")
  fi
done < "$here/scripts/packages.txt"
if ((${#missing[@]})); then
  echo "== installing Debian packages: ${missing[*]}"
  sudo_cmd=()
  if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

if [[ "${KBX_SETUP_PACKAGES_ONLY:-0}" == 1 ]]; then
  return 0
fi

jobs="$(nproc)"
# ccache hits across clones in other folders (CI builds a fresh clone).
export CCACHE_BASEDIR="$here" CCACHE_NOHASHDIR=true
# Configured every time: subsystem folders are picked up when they appear.
echo "== configuring in $BUILD_DIR"
cmake -S "$here" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
echo "== building with $jobs jobs"
cmake --build "$BUILD_DIR" -j "$jobs"
