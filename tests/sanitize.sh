#!/usr/bin/env bash
# The native unit tests under AddressSanitizer and UndefinedBehaviorSanitizer
# (build/asan), then once under valgrind's memcheck without sanitizers.
# Exits non-zero on any failure or any error either tool reports.
#
#   tests/sanitize.sh
#
# The plain binary is build/native's when that tree is configured (brought up
# to date here), else one built in build/valgrind.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc)

build() {
  local dir=$1
  shift
  mkdir -p "$dir"
  cmake -S "$root" -B "$dir" "$@" > "$dir/configure.log" 2>&1 || { tail -n 40 "$dir/configure.log"; exit 1; }
  cmake --build "$dir" --target unit_tests -j "$jobs" > "$dir/build.log" 2>&1 || { tail -n 40 "$dir/build.log"; exit 1; }
}

# GCC: Debian's GoogleTest is built with it, and its sanitizer runtimes come
# with the compiler.
echo "== unit tests under ASan and UBSan (build/asan)"
CC=gcc CXX=g++ build "$root/build/asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLAUNCHER_SANITIZE=ON
ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "$root/build/asan/unit_tests" --gtest_brief=1

if [[ -f "$root/build/native/CMakeCache.txt" ]] &&
   ! grep -q '^LAUNCHER_SANITIZE:BOOL=ON' "$root/build/native/CMakeCache.txt"; then
  plain=$root/build/native
  cmake --build "$plain" --target unit_tests -j "$jobs" > "$root/build/native-unit-tests.log" 2>&1 ||
    { tail -n 40 "$root/build/native-unit-tests.log"; exit 1; }
else
  plain=$root/build/valgrind
  build "$plain" -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi

echo "== unit tests under valgrind memcheck ($plain/unit_tests)"
valgrind --tool=memcheck --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite,indirect,possible \
  --show-leak-kinds=definite,indirect,possible --track-origins=yes --quiet \
  "$plain/unit_tests" --gtest_brief=1
echo "== sanitizers and memcheck: no errors"
