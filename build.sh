#!/usr/bin/env bash
# Builds the launcher for one archive.
#
#   ./build.sh [--jar APP.jar | --archive FILE | --md5 HEX --sha1 HEX]
#              [--key-file FILE] [--icon FILE.png] [--out FILE]
#
# --jar packs an application jar into the encrypted archive, writes it beside
# the exe under the name the launcher expects and builds the launcher for it; --archive
# takes an archive packed before; --md5 and --sha1 give the digests of one
# made elsewhere. With none of them: the sample application, packed with the
# key file (by default the sample key). The key file holds four lines: algorithm, key size, IV size,
# password. Prints the path of the exe it wrote.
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
while [[ $# -gt 0 ]]; do
  case "$1" in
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

# Host tools first: they know the archive's name, and write this archive's
# settings and the icon.
quiet cmake -S "$root" -B "$build/host" -DCMAKE_BUILD_TYPE=Release
quiet cmake --build "$build/host" --target settings_gen -j "$(nproc)"
archive_name=$("$build/host/settings_gen" --archive-name)

# An application jar (or the sample) becomes the encrypted archive.
if [[ -n "$jar" || $sample -eq 1 ]]; then
  quiet "$root/java/build-jars.sh" "$build/jars"
  [[ -n "$jar" ]] || jar=$build/jars/sample-app.jar
  seed=${PACK_SEED:-}
  # The sample's archive is the same on every build, so its launcher is too.
  [[ $sample -eq 0 || -n "$seed" ]] || seed=73616d706c65
  archive=$build/packed/$archive_name
  mkdir -p "$build/packed"
  pack=(java -jar "$build/jars/packer.jar" --jar "$jar" --key-file "$key_file" --out "$archive")
  [[ -z "$seed" ]] || pack+=(--seed "$seed")
  [[ -z "${PACK_ITERATIONS:-}" ]] || pack+=(--iterations "$PACK_ITERATIONS")
  "${pack[@]}" || fail "cannot pack $jar"
fi

mkdir -p "$build/settings"
digest_args=(--archive "$archive")
[[ -n "$md5" ]] && digest_args=(--md5 "$md5" --sha1 "$sha1")
# LAUNCHER_ANY_KEY_FIELDS=1 is for the launcher's own tests only: it builds a
# launcher whose key fields keep no rule, so no archive can ever open with it.
[[ -z "${LAUNCHER_ANY_KEY_FIELDS:-}" ]] || digest_args+=(--any-key-fields)
"$build/host/settings_gen" --key-file "$key_file" "${digest_args[@]}" --out "$build/settings/settings.cpp" ||
  fail "cannot make the settings"

icon_args=()
if [[ -f "$root/tools/icon/CMakeLists.txt" ]]; then
  quiet cmake --build "$build/host" --target make_icon -j "$(nproc)"
  mkdir -p "$build/icon"
  icon_png=()
  [[ -z "$icon" ]] || icon_png=(--png "$icon")
  "$build/host/tools/icon/make_icon" "${icon_png[@]}" "$build/icon/icon.dib" "$build/icon/icon_group.bin" ||
    fail "cannot make the icon"
  icon_args=(-DLAUNCHER_ICON_DIR="$build/icon")
fi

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
  -DCMAKE_BUILD_TYPE=Release -DLAUNCHER_SETTINGS="$build/settings/settings.cpp" "${icon_args[@]}"
quiet cmake --build "$build/windows" --target launcher -j "$(nproc)"

mkdir -p "$(dirname "$out")"
cp "$build/windows/launcher.exe" "$out"
# The output folder plus a jre folder is the whole shipment.
if [[ -n "$archive" ]]; then
  dest="$(cd "$(dirname "$out")" && pwd)/$archive_name"
  [[ "$(realpath "$archive")" == "$(realpath -m "$dest")" ]] || cp "$archive" "$dest"
fi
# A Wine prefix to try the exe in: the build tree's own, unless one is given.
prefix=${WINEPREFIX:-$build/wineprefix}
if [[ ! -f "$prefix/system.reg" ]]; then
  echo "creating the Wine prefix $prefix" >&2
  (export WINEPREFIX=$prefix WINEDEBUG=-all; unset DISPLAY; wineboot --init > /dev/null 2>&1 && wineserver -w) ||
    echo "build.sh: could not create the Wine prefix (the exe is built all the same)" >&2
fi
echo "$(cd "$(dirname "$out")" && pwd)/$(basename "$out")"
