#!/usr/bin/env bash
# reproducible.sh [REPO]
#
# Builds the committed HEAD of REPO (default: the checkout holding this
# script) in two fresh clones at different paths, with one SOURCE_DATE_EPOCH,
# and fails unless the two launcher.exe files are byte for byte the same.
# Uncommitted changes are left out: commit first.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=${1:-$(git -C "$here" rev-parse --show-toplevel)}
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$repo" log -1 --format=%ct)}
export SOURCE_DATE_EPOCH=$epoch

work=$(mktemp -d "${TMPDIR:-/tmp}/reproducible.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Different depths and name lengths, so a build path that leaks into the
# image moves bytes around instead of hiding in an equal-length slot.
clones=("$work/a" "$work/second/clone/at/a/longer/path")
for dir in "${clones[@]}"; do
  mkdir -p "$(dirname "$dir")"
  git clone --quiet --no-hardlinks "$repo" "$dir"
  if ! (cd "$dir" && ./build.sh --out "$dir/launcher.exe") >"$dir.log" 2>&1; then
    echo "reproducible.sh: build in $dir failed; its last lines:" >&2
    tail -n 40 "$dir.log" >&2
    exit 1
  fi
done

a=${clones[0]}/launcher.exe
b=${clones[1]}/launcher.exe
if ! cmp "$a" "$b"; then
  echo "reproducible.sh: the two builds of $(git -C "$repo" rev-parse --short HEAD) differ" >&2
  cmp -l "$a" "$b" | head -n 20 >&2
  exit 1
fi
python3 "$here/check_image.py" --epoch "$epoch" "$a"
echo "reproducible.sh: two clones built identical exes ($(stat -c %s "$a") bytes, stamp $epoch)"
