#!/usr/bin/env bash
# Runs every test: the logic natively on the fake layer, and the real exe
# under Wine with a stand-in runtime. Installs what is missing first.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
tree=$root/build/test
jobs=$(nproc)

"$root/tools/install_deps.sh"

# The image's time stamp, which the conformance test checks too.
SOURCE_DATE_EPOCH=$("$root/tools/source_date_epoch.sh")
export SOURCE_DATE_EPOCH

echo "== building the launcher and the Windows test programs"
LAUNCHER_BUILD_DIR=$tree "$root/build.sh"
cmake --build "$tree/windows" --target fake_java hold_file platform_probe digest_selftest java_relay big_key_launcher -j "$jobs" \
  > "$tree/test-build.log" 2>&1 || { tail -n 40 "$tree/test-build.log"; exit 1; }
# try.sh reads a shipment's key block with it to run the archive with arguments.
cmake --build "$tree/host" --target print_key_block -j "$jobs" >> "$tree/test-build.log" 2>&1 ||
  { tail -n 40 "$tree/test-build.log"; exit 1; }

# One Wine prefix per build tree; the server stays up while the tests run.
export WINEPREFIX=$tree/wineprefix WINEDEBUG=-all
unset DISPLAY
"$root/tools/wine_prefix.sh" "$WINEPREFIX"
# Fails harmlessly when a server for this prefix is already up.
wineserver -p 2>/dev/null || true
trap 'wineserver -k 2>/dev/null || true' EXIT
# The first start in a prefix is slow; have it behind us before timed waits.
wine "$tree/windows/platform_probe.exe" errormode > /dev/null

echo "== building the native tests"
# The Java suites run on the JDK first on PATH. A tree configured with
# another keeps that one in its cache: it looks for its JDK again, and its
# jars are built anew by the new JDK's javac.
java_reset=()
cached_java=$(sed -n 's/^Java_JAVA_EXECUTABLE:FILEPATH=//p' "$root/build/native/CMakeCache.txt" 2>/dev/null || true)
if [[ -n "$cached_java" && "$(readlink -f "$cached_java")" != "$(readlink -f "$(command -v java)")" ]]; then
  echo "== the JDK on PATH changed since $root/build/native was configured: its suites take up $(command -v java)"
  java_reset=(-U 'Java_*')
  rm -rf "$root/build/native/tests/java/jars"
fi
cmake -S "$root" -B "$root/build/native" "${java_reset[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLAUNCHER_TEST_TREE="$tree" \
  -DLAUNCHER_SOURCE_DATE_EPOCH="$SOURCE_DATE_EPOCH" \
  > "$tree/native-build.log" 2>&1 || { tail -n 40 "$tree/native-build.log"; exit 1; }
cmake --build "$root/build/native" -j "$jobs" >> "$tree/native-build.log" 2>&1 ||
  { tail -n 40 "$tree/native-build.log"; exit 1; }

echo "== the unit tests under ASan/UBSan and valgrind"
"$root/tests/sanitize.sh"
echo "== fuzzing, 10 s a target"
"$root/fuzz/run.sh" 10

echo "== running the tests"
cd "$root/build/native"
ctest --output-on-failure -j "$jobs"
