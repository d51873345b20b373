#!/usr/bin/env bash
# Runs a shipment's launcher under Wine as a user would start it, with the
# host's Java standing in for the shipment's Windows runtime.
#
#   ./try.sh [FOLDER]
#
# FOLDER (default build/dist, the sample ./build.sh makes) holds the launcher
# exe and its archive. The run happens in a temporary copy of FOLDER whose
# jre\bin\java.exe is the runtime relay, so FOLDER itself is never changed and
# a jre\ the vendor put there stays as it is (it is not used). Prints the
# application's output, then the launcher's exit status and its report, and
# exits with the launcher's exit status.
# LAUNCHER_BUILD_DIR picks the build tree (its windows/ tree builds the relay,
# its wineprefix/ runs it); JAVA names the host's java (default: from PATH).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=${LAUNCHER_BUILD_DIR:-$root/build}

fail() {
  echo "try.sh: $*" >&2
  exit 2
}

case "${1:-}" in
  -h|--help) sed -n '2,/^[^#]/{/^#/p}' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 0 ;;
esac
[[ $# -le 1 ]] || fail "one shipment folder at most (see --help)"
folder=${1:-$build/dist}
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
[[ ! -e "$folder/jre" ]] || echo "try.sh: the shipment's own jre is left aside; the host's java stands in for it" >&2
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
