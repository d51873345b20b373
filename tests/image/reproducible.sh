#!/usr/bin/env bash
# reproducible.sh [REPO]
#
# Builds the committed HEAD of REPO (default: the checkout holding this
# script) in two fresh clones at different paths, with one SOURCE_DATE_EPOCH,
# and fails unless both give the same template and vrel-pack.jar, and the
# exe and archive that ./build.sh --jar makes in one are byte for byte those
# that java -jar vrel-pack.jar makes from the other, for the same
# application jar, key file and seed. Uncommitted changes are left out:
# commit first.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=${1:-$(git -C "$here" rev-parse --show-toplevel)}
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$repo" log -1 --format=%ct)}
export SOURCE_DATE_EPOCH=$epoch
seed=72657072

work=$(mktemp -d "${TMPDIR:-/tmp}/reproducible.XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() {
  echo "reproducible.sh: $*" >&2
  exit 1
}

# Different depths and name lengths, so a build path that leaks into the
# image moves bytes around instead of hiding in an equal-length slot.
a=$work/a
b=$work/second/clone/at/a/longer/path
build() { # DIR ARGS...
  local dir=$1
  shift
  if ! (cd "$dir" && "$@") >"$dir.log" 2>&1; then
    echo "reproducible.sh: in $dir, $* failed; its last lines:" >&2
    tail -n 40 "$dir.log" >&2
    exit 1
  fi
}
for dir in "$a" "$b"; do
  mkdir -p "$(dirname "$dir")"
  git clone --quiet --no-hardlinks "$repo" "$dir"
done

# b: the sample build, for its template and jar; then the jar alone.
build "$b" ./build.sh
app=$b/build/jars/sample-app.jar
key=$b/samples/sample.key
build "$b" java -jar "$b/build/vrel-pack.jar" --jar "$app" --key-file "$key" --seed "$seed" --out "$b/ship"
# a: build.sh --jar, for the same inputs.
build "$a" env PACK_SEED="$seed" ./build.sh --jar "$app" --key-file "$key" --out "$a/ship/launcher.exe"

same() { # WHAT FILE_A FILE_B
  if ! cmp "$2" "$3"; then
    cmp -l "$2" "$3" | head -n 20 >&2
    fail "$1 differ between the two clones of $(git -C "$repo" rev-parse --short HEAD)"
  fi
}
same "the templates" "$a/build/windows/launcher_template.exe" "$b/build/windows/launcher_template.exe"
same "the vrel-pack.jar files" "$a/build/vrel-pack.jar" "$b/build/vrel-pack.jar"
same "build.sh's and vrel-pack.jar's exes" "$a/ship/launcher.exe" "$b/ship/launcher.exe"
archive=$(java -jar "$b/build/vrel-pack.jar" --archive-name)
same "build.sh's and vrel-pack.jar's archives" "$a/ship/$archive" "$b/ship/$archive"
python3 "$here/check_image.py" --epoch "$epoch" --password-file "$key" "$a/ship/launcher.exe"
python3 "$here/check_image.py" --epoch "$epoch" "$a/build/windows/launcher_template.exe"
echo "reproducible.sh: two clones made identical templates, jars and exes ($(stat -c %s "$a/ship/launcher.exe") bytes, stamp $epoch)"
