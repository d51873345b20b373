#!/usr/bin/env bash
# Builds the launcher's template and vrel-pack.jar (build/vrel-pack.jar), then
# makes the launcher for one archive with that jar, as a vendor would.
#
#   ./build.sh [--jar APP.jar [--plain JAR]... | --archive FILE | --md5 HEX --sha1 HEX]
#              [--key-file FILE] [--icon FILE.png] [--out FILE]
#
# --jar packs an application jar, and the jars its Class-Path names but those
# given with --plain, into the encrypted archive, writes it beside the exe
# under the name the launcher expects (the --plain jars beside it, where the
# Class-Path names them) and fills the launcher for it; --archive
# takes an archive packed before; --md5 and --sha1 give the digests of one
# made elsewhere. With none of them: the sample application, packed with the
# key file (by default the sample key). The key file holds four lines: algorithm, key size, IV size,
# password. Prints the digests and the path of the exe it wrote.
# LAUNCHER_BUILD_DIR picks the build tree; PACK_SEED (hex) makes packing
# reproducible, which it is for the sample; PACK_ITERATIONS sets the key
# derivation's PBKDF2 count (packer default 10,000).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=${LAUNCHER_BUILD_DIR:-$root/build}

fail() {
  echo "build.sh: $*" >&2
  exit 2
}

jar="" archive="" md5="" sha1="" key_file="" icon="" out=""
plain=()
while [[ $# -gt 0 ]]; do
  case "$1" in
    --plain)
      [[ $# -ge 2 ]] || fail "$1 needs a value"
      plain+=(--plain "$2")
      shift 2 ;;
    --jar|--archive|--md5|--sha1|--key-file|--icon|--out)
      [[ $# -ge 2 ]] || fail "$1 needs a value"
      case "$1" in
        --jar) jar=$2 ;;
        --icon) icon=$2 ;;
        --archive) archive=$2 ;;
        --md5) md5=$2 ;;
        --sha1) sha1=$2 ;;
        --key-file) key_file=$2 ;;
        --out) out=$2 ;;
      esac
      shift 2 ;;
    -h|--help)
      sed -n '2,/^[^#]/{/^#/p}' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'
      exit 0 ;;
    *) fail "unknown option $1 (see --help)" ;;
  esac
done

sources=0
[[ -n "$jar" ]] && sources=$((sources + 1))
[[ -n "$archive" ]] && sources=$((sources + 1))
[[ -n "$md5$sha1" ]] && sources=$((sources + 1))
[[ $sources -le 1 ]] || fail "--jar, --archive and --md5/--sha1 exclude each other"
[[ ${#plain[@]} -eq 0 || -n "$jar" ]] || fail "--plain goes with --jar"
if [[ ( -n "$md5" && -z "$sha1" ) || ( -z "$md5" && -n "$sha1" ) ]]; then
  fail "--md5 and --sha1 go together"
fi
sample=0
[[ $sources -gt 0 ]] || sample=1
[[ -n "$key_file" ]] || key_file=$root/samples/sample.key
[[ -n "$out" ]] || out=$build/dist/launcher.exe
[[ -z "$jar" || -f "$jar" ]] || fail "application jar not found: $jar"
[[ -z "$archive" || -f "$archive" ]] || fail "archive not found: $archive"
[[ -z "$icon" || -f "$icon" ]] || fail "icon not found: $icon"
[[ -f "$key_file" ]] || fail "key file not found: $key_file"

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

pack=(java -jar "$pack_jar" --key-file "$key_file")
if [[ -n "$jar" || $sample -eq 1 ]]; then
  [[ -n "$jar" ]] || jar=$build/jars/sample-app.jar
  seed=${PACK_SEED:-}
  # The sample's archive is the same on every build, so its launcher is too.
  [[ $sample -eq 0 || -n "$seed" ]] || seed=73616d706c65
  pack+=(--jar "$jar" "${plain[@]}")
  [[ -z "$seed" ]] || pack+=(--seed "$seed")
  [[ -z "${PACK_ITERATIONS:-}" ]] || pack+=(--iterations "$PACK_ITERATIONS")
elif [[ -n "$archive" ]]; then
  pack+=(--archive "$archive")
else
  pack+=(--md5 "$md5" --sha1 "$sha1")
fi
[[ -z "$icon" ]] || pack+=(--icon "$icon")

# The jar fills a shipment folder; --out names the exe, so the folder is a
# fresh one here and its files are moved to where they were asked for.
archive_name=$(java -jar "$pack_jar" --archive-name) || fail "cannot read the archive's name from $pack_jar"
staging=$(mktemp -d "$build/shipment.XXXXXX")
trap 'rm -rf "$staging" "$staging.out"' EXIT
"${pack[@]}" --out "$staging" > "$staging.out" || fail "cannot make the launcher"
grep -E '^(MD5|SHA-1) ' "$staging.out" || true
mkdir -p "$(dirname "$out")"
dest=$(cd "$(dirname "$out")" && pwd)
# Each file lands under a partial name beside its final one first, so that a
# move to another file system never shows a half-copied exe or archive.
place() { # FROM NAME
  mv -f "$1" "$dest/$2.partial" && mv -f "$dest/$2.partial" "$dest/$2"
}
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
