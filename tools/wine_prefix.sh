#!/usr/bin/env bash
# Makes PREFIX a Wine prefix that runs the launcher, if it is not one yet:
# wineboot creates it, then its server is waited for, so that the next Wine
# start finds it complete.
#
#   tools/wine_prefix.sh PREFIX
#
# Says so on standard error when it creates one; exits 1 with one line when
# it cannot. Nothing else is touched: every build tree keeps its own prefix.
set -euo pipefail

[[ $# -eq 1 ]] || { echo "usage: $0 PREFIX" >&2; exit 2; }
prefix=$1
[[ -f "$prefix/system.reg" ]] && exit 0
echo "creating the Wine prefix $prefix" >&2
mkdir -p "$(dirname "$prefix")"
export WINEPREFIX=$prefix WINEDEBUG=-all
unset DISPLAY
if ! { wineboot --init > /dev/null 2>&1 && wineserver -w; }; then
  echo "cannot create the Wine prefix $prefix (is wine with 32-bit support installed?)" >&2
  exit 1
fi
