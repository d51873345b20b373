#!/usr/bin/env bash
# Builds the launcher's template and vrel-pack.jar (build/vrel-pack.jar), then
# makes the launcher for one archive with that jar, as a vendor would.
#
#   ./build.sh [PACKER OPTION]... [--out FILE]
#
# Every option but --out goes to vrel-pack.jar as it is, which checks it
# (java -jar build/vrel-pack.jar --help lists them): --jar APP.jar packs an
# application, --archive FILE takes an archive packed before, --md5 HEX
# --sha1 HEX the digests of one made elsewhere; --key-file, --plain, --icon,
# --seed and --iterations as the packer takes them. With none of --jar,
# --archive and --md5: the sample application, packed reproducibly.
# --key-file defaults to the sample key, a key for trying things only.
# --out names the exe (default build/dist/launcher.exe); the archive and
# the plain jars go beside it. Prints the digests and the path of the exe.
# LAUNCHER_BUILD_DIR picks the build tree; PACK_SEED (hex) and
# PACK_ITERATIONS add --seed and --iterations to a packing with --jar.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=${LAUNCHER_BUILD_DIR:-$root/build}

fail() {
  echo "build.sh: $*" >&2
  exit 2
}

out=""
packer=()
while [[ $# -gt 0 ]]; do
  case "$1" in
    --out)
      [[ $# -ge 2 ]] || fail "--out needs a value (FILE, the exe)"
      out=$2
      shift 2 ;;
    -h|--help)
      sed -n '2,/^[^#]/{/^#/p}' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'
      exit 0 ;;
    *)
      packer+=("$1")
      shift ;;
  esac
done

# Which of the packer's options are there decides only the defaults.
given() { # OPTION
  local word
  for word in "${packer[@]}"; do [[ "$word" == "$1" ]] && return 0; done
  return 1
}
sample=1
for source in --jar --archive --md5 --sha1; do
  if given "$source"; then sample=0; fi
done
[[ -n "$out" ]] || out=$build/dist/launcher.exe

"$root/tools/install_deps.sh"

SOURCE_DATE_EPOCH=$("$root/tools/source_date_epoch.sh")
export SOURCE_DATE_EPOCH

log=$build/build.log
mkdir -p "$build"
: > "$log"
quiet() {
  "$@" >> "$log" 2>&1 || { tail -n 40 "$log" >&2; fail "failed: $* (full log: $log)"; }
}

# The icon the template carries, drawn by a host tool.
quiet cmake -S "$root" -B "$build/host" -DCMAKE_BUILD_TYPE=Release
quiet cmake --build "$build/host" --target make_icon -j "$(nproc)"
mkdir -p "$build/icon"
"$build/host/tools/icon/make_icon" "$build/icon/icon.dib" "$build/icon/icon_group.bin" || fail "cannot draw the icon"

# The template: the same for every archive, so built once per source tree.
# A tree keeps the compiler and flags of the toolchain file it was first
# configured with; one made with another version of that file starts afresh.
toolchain=$root/cmake/mingw-i686.cmake
toolchain_sum=$(sha256sum "$toolchain" | cut -d ' ' -f 1)
if [[ -f "$build/windows/CMakeCache.txt" && "$(cat "$build/windows/toolchain.sha256" 2>/dev/null)" != "$toolchain_sum" ]]; then
  rm -rf "$build/windows"
fi
mkdir -p "$build/windows"
echo "$toolchain_sum" > "$build/windows/toolchain.sha256"
quiet cmake -S "$root" -B "$build/windows" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=Release -DLAUNCHER_ICON_DIR="$build/icon"
quiet cmake --build "$build/windows" --target launcher_template -j "$(nproc)"

# The one producer of every shipment: the packer, the loader and the template.
quiet "$root/java/build-jars.sh" "$build/jars" "$build/windows/launcher_template.exe"
pack_jar=$build/vrel-pack.jar
cp "$build/jars/vrel-pack.jar" "$pack_jar.partial" && mv "$pack_jar.partial" "$pack_jar"

pack=(java -jar "$pack_jar" "${packer[@]}")
given --key-file || pack+=(--key-file "$root/samples/sample.key")
if [[ $sample -eq 1 ]]; then
  # The sample's archive is the same on every build, so its launcher is too.
  pack+=(--jar "$build/jars/sample-app.jar" --seed "${PACK_SEED:-73616d706c65}")
elif given --jar; then
  [[ -z "${PACK_SEED:-}" ]] || pack+=(--seed "$PACK_SEED")
fi
if [[ $sample -eq 1 ]] || given --jar; then
  [[ -z "${PACK_ITERATIONS:-}" ]] || pack+=(--iterations "$PACK_ITERATIONS")
fi

# The jar fills a shipment folder; --out names the exe, so the folder is a
# fresh one here and its files are moved to where they were asked for.
archive_name=$(java -jar "$pack_jar" --archive-name) || fail "cannot read the archive's name from $pack_jar"
staging=$(mktemp -d "$build/shipment.XXXXXX")
trap 'rm -rf "$staging" "$staging.out"' EXIT
"${pack[@]}" --out "$staging" > "$staging.out" || exit $?
grep -E '^(MD5|SHA-1) ' "$staging.out" || true
# The packer's list of what it wrote describes the staging folder, which
# goes; this script places the files itself, and says what it replaced.
list_name=$(awk '$1 == "shipment.list" { print $3 }' "$root/facts.txt")
[[ -n "$list_name" ]] || fail "facts.txt names no shipment.list"
rm -f "$staging/$list_name"
mkdir -p "$(dirname "$out")"
dest=$(cd "$(dirname "$out")" && pwd)
# Each file lands under a partial name beside its final one first, so that a
# move to another file system never shows a half-copied exe or archive.
place() { # FROM NAME
  mv -f "$1" "$dest/$2.partial" && mv -f "$dest/$2.partial" "$dest/$2"
}
replaced=()
while IFS= read -r -d '' file; do
  name=${file#./}
  [[ "$name" == launcher.exe ]] && name=$(basename "$out")
  [[ ! -e "$dest/$name" ]] || replaced+=("$name")
done < <(cd "$staging" && find . -type f -print0)
if [[ ${#replaced[@]} -gt 0 ]]; then
  names=$(printf ', %s' "${replaced[@]}")
  echo "build.sh: replaced what an earlier run left in $dest: ${names:2}" >&2
fi
# The output folder plus a jre folder is the whole shipment.
if [[ -f "$staging/$archive_name" ]]; then
  place "$staging/$archive_name" "$archive_name"
fi
place "$staging/launcher.exe" "$(basename "$out")"
# What is left are the jars kept plain, at the paths the Class-Path names.
while IFS= read -r -d '' file; do
  mkdir -p "$dest/$(dirname "$file")"
  place "$staging/$file" "$file"
done < <(cd "$staging" && find . -type f -print0)
# A Wine prefix to try the exe in: the build tree's own, unless one is given.
prefix=${WINEPREFIX:-$build/wineprefix}
# The exe does not need it, so a prefix that cannot be made is only reported.
"$root/tools/wine_prefix.sh" "$prefix" || echo "build.sh: the exe is built all the same" >&2
echo "$dest/$(basename "$out")"
