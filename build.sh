#!/usr/bin/env bash
# Builds the launcher for one archive.
#
#   ./build.sh [--archive FILE] [--md5 HEX --sha1 HEX] [--key-file FILE] [--out FILE]
#
# With no options: the sample archive and the sample key. The archive's
# digests are computed here, or taken as given with --md5 and --sha1. The key
# file holds four lines: algorithm, key size, IV size, password.
# Prints the path of the exe it wrote. LAUNCHER_BUILD_DIR picks the build tree.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=${LAUNCHER_BUILD_DIR:-$root/build}

fail() {
  echo "build.sh: $*" >&2
  exit 2
}

archive="" md5="" sha1="" key_file="" out=""
while [[ $# -gt 0 ]]; do
  case "$1" in
    --archive|--md5|--sha1|--key-file|--out)
      [[ $# -ge 2 ]] || fail "$1 needs a value"
      case "$1" in
        --archive) archive=$2 ;;
        --md5) md5=$2 ;;
        --sha1) sha1=$2 ;;
        --key-file) key_file=$2 ;;
        --out) out=$2 ;;
      esac
      shift 2 ;;
    -h|--help)
      sed -n '2,10p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'
      exit 0 ;;
    *) fail "unknown option $1 (see --help)" ;;
  esac
done

if [[ -n "$archive" && ( -n "$md5" || -n "$sha1" ) ]]; then
  fail "--archive and --md5/--sha1 exclude each other"
fi
if [[ ( -n "$md5" && -z "$sha1" ) || ( -z "$md5" && -n "$sha1" ) ]]; then
  fail "--md5 and --sha1 go together"
fi
[[ -n "$archive" || -n "$md5" ]] || archive=$root/samples/sample-archive.vrel
[[ -n "$key_file" ]] || key_file=$root/samples/sample.key
[[ -n "$out" ]] || out=$build/dist/launcher.exe
[[ -z "$archive" || -f "$archive" ]] || fail "archive not found: $archive"
[[ -f "$key_file" ]] || fail "key file not found: $key_file"

"$root/tools/install_deps.sh" build

# The image's time stamp: given, else the last commit's time.
if [[ -z "${SOURCE_DATE_EPOCH:-}" ]]; then
  SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct 2>/dev/null || echo 1767225600)
fi
export SOURCE_DATE_EPOCH

log=$build/build.log
mkdir -p "$build"
: > "$log"
quiet() {
  "$@" >> "$log" 2>&1 || { tail -n 40 "$log" >&2; fail "failed: $* (full log: $log)"; }
}

# Host tools first: they write this archive's settings and the icon.
quiet cmake -S "$root" -B "$build/host" -DCMAKE_BUILD_TYPE=Release
quiet cmake --build "$build/host" --target settings_gen -j "$(nproc)"
mkdir -p "$build/settings"
digest_args=(--archive "$archive")
[[ -n "$md5" ]] && digest_args=(--md5 "$md5" --sha1 "$sha1")
"$build/host/settings_gen" --key-file "$key_file" "${digest_args[@]}" --out "$build/settings/settings.cpp" ||
  fail "cannot make the settings"

icon_args=()
if [[ -f "$root/tools/icon/CMakeLists.txt" ]]; then
  quiet cmake --build "$build/host" --target make_icon -j "$(nproc)"
  mkdir -p "$build/icon"
  quiet "$build/host/tools/icon/make_icon" "$build/icon/icon.dib" "$build/icon/icon_group.bin"
  icon_args=(-DLAUNCHER_ICON_DIR="$build/icon")
fi

quiet cmake -S "$root" -B "$build/windows" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DLAUNCHER_SETTINGS="$build/settings/settings.cpp" "${icon_args[@]}"
quiet cmake --build "$build/windows" --target launcher -j "$(nproc)"

mkdir -p "$(dirname "$out")"
cp "$build/windows/launcher.exe" "$out"
# The output folder plus a jre folder is the whole shipment.
if [[ -n "$archive" ]]; then
  dest="$(cd "$(dirname "$out")" && pwd)/pelorand-print.vrel"
  [[ "$(realpath "$archive")" == "$(realpath -m "$dest")" ]] || cp "$archive" "$dest"
fi
echo "$(cd "$(dirname "$out")" && pwd)/$(basename "$out")"
