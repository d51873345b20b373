#!/usr/bin/env bash
# Prints the build's time stamp, the one every part of the build uses:
# SOURCE_DATE_EPOCH when set, else the last commit's time, else a fixed day
# (a tree outside git still builds the same bytes twice).
set -euo pipefail
if [[ -n "${SOURCE_DATE_EPOCH:-}" ]]; then
  echo "$SOURCE_DATE_EPOCH"
else
  git -C "$(dirname "${BASH_SOURCE[0]}")/.." log -1 --format=%ct 2>/dev/null || echo 1767225600
fi
