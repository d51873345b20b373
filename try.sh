#!/usr/bin/env bash
# Runs a shipment's launcher under Wine as a user would start it, with the
# runtime relay as its jre\bin\java.exe.
#
#   ./try.sh [FOLDER [ARG]...]
#
# FOLDER (default build/dist, the sample ./build.sh makes) holds the launcher
# exe and its archive. The run happens in a temporary copy of FOLDER whose
# jre\bin\java.exe is the relay, so FOLDER itself is never changed. Prints
# the application's output, then the launcher's exit status and its report,
# and exits with the launcher's exit status.
#
# The runtime the relay starts: FOLDER's own jre/ where its release file
# names Linux and this machine's architecture (a jlink image made here, say);
# the host's java for a Windows jre\ (it cannot run here, and is left as it
# is) or for none.
#
# ARGs: the launcher gives the application none, whatever its own command
# line holds (it starts the runtime with one fixed command line), so a user
# cannot pass any. Given ARGs, try.sh runs the archive without the launcher:
# it checks the archive's digests against the exe's, then starts that same
# runtime as the launcher would (its options, -jar and the archive, in
# FOLDER, the exe's key block on standard input) with the ARGs after the
# archive, and exits with the runtime's exit status. That reads the key
# block with the launcher's own code (the build tree's print_key_block).
#
# LAUNCHER_BUILD_DIR picks the build tree (its windows/ tree builds the relay,
# its host/ tree print_key_block, its wineprefix/ runs them); JAVA names the
# host's java (default: from PATH).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# Absolute: Wine takes its prefix only as an absolute path, and the run happens elsewhere.
build=$(realpath -m "${LAUNCHER_BUILD_DIR:-$root/build}")

fail() {
  echo "try.sh: $*" >&2
  exit 2
}

case "${1:-}" in
  -h|--help) sed -n '2,/^[^#]/{/^#/p}' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 0 ;;
esac
folder=${1:-$build/dist}
[[ $# -eq 0 ]] || shift
[[ -d "$folder" ]] || fail "no shipment folder $folder (run ./build.sh first)"
folder=$(cd "$folder" && pwd)

exe=$folder/launcher.exe
if [[ ! -f "$exe" ]]; then
  shopt -s nullglob nocaseglob
  exes=("$folder"/*.exe)
  shopt -u nullglob nocaseglob
  [[ ${#exes[@]} -eq 1 ]] || fail "$folder holds no launcher.exe and not exactly one other .exe"
  exe=${exes[0]}
fi
java=${JAVA:-$(command -v java || true)}
[[ -n "$java" && -x "$java" ]] || fail "no host java (put one on PATH or name it in JAVA)"

# The shipment's own runtime, where this machine can run it: its release
# file says so where it names the system (some JDK builds' jlink names none),
# else its java's ELF header (class, byte order, machine) is this shell's.
release() { [[ ! -f "$folder/jre/release" ]] || sed -n "s/^$1=\"\(.*\)\"\r*\$/\1/p" "$folder/jre/release"; }
elf() { od -An -tx1 -N6 "$1"; od -An -tx1 -j18 -N2 "$1"; }
case $(uname -m) in
  x86_64) arches=" x86_64 amd64 " ;;
  i?86) arches=" x86 i386 i586 i686 " ;;
  *) arches=" $(uname -m) " ;;
esac
os=$(release OS_NAME)
arch=$(release OS_ARCH)
if [[ -f "$folder/jre/bin/java" && -x "$folder/jre/bin/java" ]] &&
   if [[ -n "$os" ]]; then [[ "$os" == Linux && "$arches" == *" $arch "* ]]
   else [[ "$(elf "$folder/jre/bin/java")" == "$(elf "/proc/$$/exe")" ]]; fi; then
  java=$folder/jre/bin/java
elif [[ -e "$folder/jre" ]]; then
  echo "try.sh: the shipment's jre (${os:-no system named} ${arch:-in its release file}) cannot run on this" \
    "machine; the host's java stands in for it" >&2
fi

# The launcher's fixed command line, from the facts it is built from.
fact() { awk -v name="$1" '$1 == name { for (i = 3; i <= NF; i++) print $i }' "$root/facts.txt"; }
archive=$(fact archive.name)
if [[ $# -gt 0 ]]; then
  echo "try.sh: the launcher passes the application no arguments; the runtime runs the archive without it" >&2
  blocks=$build/host/print_key_block
  if [[ ! -x "$blocks" ]]; then
    cmake --build "$build/host" --target print_key_block -j 2 > "$build/key-block-build.log" 2>&1 ||
      fail "cannot build print_key_block (log: $build/key-block-build.log; run ./build.sh first)"
  fi
  read -r md5 sha1 < <("$blocks" --digests "$exe") || fail "$exe holds no settings record"
  [[ -f "$folder/$archive" && "$(md5sum < "$folder/$archive")" == "$md5 "* &&
     "$(sha1sum < "$folder/$archive")" == "$sha1 "* ]] || fail "$folder/$archive is not the archive $(basename "$exe") was made for"
  mapfile -t options < <(fact runtime.options)
  echo "== $archive in $java, with $# argument(s)"
  set +e
  "$blocks" "$exe" | (cd "$folder" && exec "$java" "${options[@]}" -jar "$archive" "$@")
  status=${PIPESTATUS[1]}
  set -e
  echo "== the runtime exited with status $status"
  exit "$status"
fi

relay=$build/windows/java_relay.exe
if [[ ! -f "$relay" ]]; then
  [[ -f "$build/windows/CMakeCache.txt" ]] || fail "no Windows build tree in $build (run ./build.sh first)"
  echo "building the runtime relay" >&2
  cmake --build "$build/windows" --target java_relay -j 2 > "$build/relay-build.log" 2>&1 ||
    { tail -n 20 "$build/relay-build.log" >&2; fail "cannot build the relay (log: $build/relay-build.log)"; }
fi

export WINEPREFIX=$build/wineprefix WINEDEBUG=-all
unset DISPLAY
"$root/tools/wine_prefix.sh" "$WINEPREFIX" || exit 2

work=$(mktemp -d "${TMPDIR:-/tmp}/try-shipment.XXXXXX")
server=""
# shellcheck disable=SC2317 # run by the trap
cleanup() {
  if [[ -n "$server" ]] && kill -0 "$server" 2>/dev/null; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

shipment=$work/shipment
mkdir "$shipment"
find "$folder" -mindepth 1 -maxdepth 1 ! -iname jre -exec cp -a {} "$shipment/" \;
mkdir -p "$shipment/jre/bin"
cp "$relay" "$shipment/jre/bin/java.exe"

python3 "$root/relay/relay_server.py" --conn-file "$shipment/jre/bin/relay.conn" --java "$java" \
  --idle 300 --log "$work/relay-server.log" > /dev/null &
server=$!
for _ in $(seq 100); do
  [[ -f "$shipment/jre/bin/relay.conn" ]] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.1
done
[[ -f "$shipment/jre/bin/relay.conn" ]] || { cat "$work/relay-server.log" >&2 2>/dev/null; fail "the relay server did not start"; }

name=$(basename "$exe")
echo "== $name under Wine, its runtime relayed to $java"
# Standard error goes to the terminal as it comes and, through tee, to a file
# the report is read from. Only the launcher's exit is waited for: Wine's
# desktop process, started during the run, holds the pipe to tee a while.
set +e
(cd "$shipment" && exec wine "$name") 2> >(tee "$work/stderr" >&2)
status=$?
set -e
report=""
if [[ $status -ne 0 ]]; then
  for _ in $(seq 40); do
    report=$(grep -a '^panic: ' "$work/stderr" | tail -n 1 || true)
    [[ -z "$report" ]] || break
    sleep 0.05
  done
fi
if [[ $status -eq 0 ]]; then
  echo "== $name exited with status 0"
else
  echo "== $name exited with status $status${report:+; its report: $report}"
fi
exit "$status"
