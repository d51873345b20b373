#!/bin/sh
# The in-process tests of the loader's and the packer's pure code: compiles
# java/loader/test and java/packer/test (JUnit 5, Debian's junit5) against
# the packer.jar that java/build-jars.sh made, which holds the loader's
# classes too, as Java 8 class files, and runs them all in one JVM.
#
#   run_unit.sh JARS_DIR JAVA [JAVAC]
#
# JAVAC defaults to the javac beside JAVA; JAVA may be any runtime from 9 on
# (the tests read the runtime's own URL path encoder, so it is opened to
# them). JUNIT_DIR names where the JUnit jars are, /usr/share/java unless set.
set -eu

if [ $# -ne 2 ] && [ $# -ne 3 ]; then
    echo "usage: $0 JARS_DIR JAVA [JAVAC]" >&2
    exit 2
fi
jars=$(cd "$1" && pwd)
java=$2
javac=${3:-$(dirname "$java")/javac}
junit=${JUNIT_DIR:-/usr/share/java}
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/vrel-unit.XXXXXX")
trap 'rm -rf "$work"' EXIT

for needed in "$jars/packer.jar" "$junit/junit-platform-console-standalone.jar" "$junit/junit-jupiter-api.jar" \
    "$junit/junit-jupiter-params.jar"; do
    if [ ! -f "$needed" ]; then
        echo "run_unit.sh: $needed is missing (java/build-jars.sh makes packer.jar, Debian's junit5 the rest)" >&2
        exit 1
    fi
done

api=$junit/junit-jupiter-api.jar:$junit/junit-jupiter-params.jar:$junit/opentest4j.jar
api=$api:$junit/apiguardian-api.jar:$junit/junit-platform-commons.jar
find "$root/java/loader/test" "$root/java/packer/test" -name '*.java' | LC_ALL=C sort >"$work/sources.list"
# A run this short is over before the optimising compiler pays for itself:
# the quick compiler alone, and one collector thread, keep javac and the
# tests to about a core's worth of work beside the other suites.
# -options: a later javac notes that release 8 is old, which says nothing of the tests.
"$javac" -J-XX:TieredStopAtLevel=1 -J-XX:+UseSerialGC --release 8 -encoding UTF-8 -Xlint:all,-options -Werror \
    -cp "$jars/packer.jar:$api" -d "$work/classes" @"$work/sources.list"

# The key rules' table is read where the source tree holds it.
status=0
"$java" -XX:TieredStopAtLevel=1 -XX:+UseSerialGC --add-exports java.base/sun.net.www=ALL-UNNAMED \
    -Djava.awt.headless=true -Dvrel.source.root="$root" \
    -jar "$junit/junit-platform-console-standalone.jar" --disable-banner --disable-ansi-colors \
    --details=summary --fail-if-no-tests --include-engine=junit-jupiter \
    --class-path "$work/classes:$jars/packer.jar" --scan-class-path "$work/classes" || status=$?
exit "$status"
