#!/usr/bin/env bash
# Places the install tree of the build in the user's own data folder, where it
# stays when the build folder is deleted:
#   ${XDG_DATA_HOME:-$HOME/.local/share}/kobix-studio
# Programs and shipped data are replaced by the build's; the users' folders
# (Users/<name>) are never touched.  Sourced by ./kbx (after scripts/setup.sh;
# leaves KBX_HOME set), or run on its own:
#   scripts/install.sh            (BUILD_DIR may name another build folder)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$here/build}"

data_home="${XDG_DATA_HOME:-}"
# The base directory rules: an unset, empty or relative value means the default.
if [[ "$data_home" != /* ]]; then
  if [[ -z "${HOME:-}" ]]; then
    echo "== neither XDG_DATA_HOME nor HOME is set: no place to install into" >&2
    exit 1
  fi
  data_home="$HOME/.local/share"
fi
KBX_HOME="$data_home/kobix-studio"
mkdir -p "$KBX_HOME/Users"

# Earlier checkouts kept the users' folders inside the build folder: a user
# folder found there and not yet here is copied over once.
for old in "$BUILD_DIR"/root/Users/*/; do
  [[ -d "$old" ]] || continue
  name="$(basename "$old")"
  if [[ ! -e "$KBX_HOME/Users/$name" ]]; then
    echo "== copying the user folder $old to $KBX_HOME/Users/$name"
    cp -a "$old" "$KBX_HOME/Users/$name"
  fi
done

echo "== installing into $KBX_HOME"
cmake --install "$BUILD_DIR" --prefix "$KBX_HOME" >/dev/null
