#!/bin/sh
# The Sabrel model compiler's command of the optimisation product's "bin"
# folder (a sh script under its Windows name, as the workbench calls it).
#   mkzelto.bat <name>.sbm  compiles the model file of the current folder:
#                           sabrelc leaves <name>_compileLog.txt, status.txt
#                           ("0" or "1") and, on success, the load module
#                           <name>.exe there; its exit code is this one's.
#   mkzelto.bat -clean      empties the compiler's output folder "obj"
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
  *.sbm)
    exec "$here/sabrelc" "$1"
    ;;
  *)
    echo "usage: mkzelto.bat <name>.sbm | mkzelto.bat -clean" >&2
    exit 2
    ;;
esac
