#!/usr/bin/env bash
# Starts the workbench under a virtual X server (Xvfb) and takes two
# screenshots: the splash window and the main window after the start-up.
#   scripts/screenshot.sh [OUTPUT_DIR]    (default: $BUILD_DIR/screenshots)
# With --flow it shows instead a flow window with the fixture project of three
# linked nodes (bin/flow_fixture_view) and takes flow.png.
#   scripts/screenshot.sh --flow [OUTPUT_DIR]
# Installs xvfb and imagemagick when they are missing; builds first.
# With --readme it makes the README's picture, with no display at all: the
# main road's end-to-end test runs offscreen and saves the main window with
# its small flow and the run's lines in the message window.
#   scripts/screenshot.sh --readme [FILE]   (default: docs/workbench.png)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$here/build}"
mode=workbench
if [[ "${1:-}" == "--flow" ]]; then
  mode=flow
  shift
fi

if [[ "${1:-}" == "--readme" ]]; then
  file="$(realpath -m "${2:-$here/docs/workbench.png}")"
  source "$here/scripts/setup.sh"
  mkdir -p "$(dirname "$file")"
  rm -f "$file"
  echo "== running the main road offscreen"
  log="$(mktemp)"
  if ! KBX_SCREENSHOT="$file" QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 KBX_TEST=1 \
      "$BUILD_DIR/bin/e2e_main_road_tests" >"$log" 2>&1 || [[ ! -s "$file" ]]; then
    cat "$log"
    rm -f "$log"
    echo "== no picture was saved" >&2
    exit 1
  fi
  rm -f "$log"
  echo "== screenshot: $file"
  exit 0
fi
out="${1:-$BUILD_DIR/screenshots}"

need=()
command -v Xvfb >/dev/null || need+=(xvfb)
command -v import >/dev/null || need+=(imagemagick)
if ((${#need[@]})); then
  echo "== installing ${need[*]}"
  sudo_cmd=()
  if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${need[@]}"
fi

source "$here/scripts/setup.sh"
mkdir -p "$out"

# A private display, configuration folder (instance lock, window settings)
# and install place: the user's own install and settings stay as they are.
display=":$((90 + RANDOM % 100))"
config="$(mktemp -d)"
data="$(mktemp -d)"
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
kbx_pid=""
cleanup() {
  [[ -n "$kbx_pid" ]] && kill "$kbx_pid" 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$config" "$data"
}
trap cleanup EXIT
sleep 1

if [[ "$mode" == flow ]]; then
  echo "== showing the fixture flow on $display"
  DISPLAY="$display" XDG_CONFIG_HOME="$config" QT_QPA_PLATFORM=xcb LANG=C.UTF-8 \
    "$BUILD_DIR/bin/flow_fixture_view" 20 &
  kbx_pid=$!
  sleep 4
  DISPLAY="$display" import -window root "$out/flow.png"
  echo "== screenshot: $out/flow.png"
  exit 0
fi

XDG_DATA_HOME="$data" source "$here/scripts/install.sh"
echo "== starting KBX on $display"
DISPLAY="$display" XDG_CONFIG_HOME="$config" QT_QPA_PLATFORM=xcb LANG=C.UTF-8 \
  "$KBX_HOME/KBX" &
kbx_pid=$!
sleep 2
DISPLAY="$display" import -window root "$out/splash.png"
sleep 6   # the splash closes itself after 5 seconds
DISPLAY="$display" import -window root "$out/workbench.png"
echo "== screenshots: $out/splash.png $out/workbench.png"
