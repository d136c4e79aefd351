#!/bin/sh
# The Sabrel model compiler's command of the optimisation product's "bin"
# folder (a sh script under its Windows name, as the workbench calls it).
#   sh mkzelto.bat -clean   empties the compiler's output folder "obj"
#                           beside this script; exit code 0.
here=$(CDPATH= cd -- "$(dirname -- "$0")" && pwd) || exit 1
out="$here/obj"

case "$1" in
  -clean)
    if [ -d "$out" ]; then
      find "$out" -mindepth 1 -maxdepth 1 -exec rm -rf -- {} + || exit 1
    fi
    exit 0
    ;;
  *)
    echo "usage: sh mkzelto.bat -clean" >&2
    exit 2
    ;;
esac
