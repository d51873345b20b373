#!/bin/sh
# Builds OUT_DIR/packer.jar (packer plus the loader it copies into archives)
# and OUT_DIR/sample-app.jar; given the launcher template the Windows build
# made, also OUT_DIR/vrel-pack.jar, the same classes and the template, which
# makes whole shipments. Only the JDK's javac and jar; the bytecode runs on
# Java 8. Entries are listed in sorted order with one fixed date, so the
# same sources, template and JDK give the same jars.
# JAVAC and JAR may name the tools; otherwise they are taken from PATH.
set -eu

if [ $# -ne 1 ] && [ $# -ne 2 ]; then
    echo "usage: $0 OUT_DIR [LAUNCHER_TEMPLATE.exe]" >&2
    exit 2
fi

javac=${JAVAC:-javac}
jar=${JAR:-jar}
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
mkdir -p "$1"
out=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The oldest date jar --date accepts; zip cannot go before 1980.
date=1980-01-01T00:00:02Z

# The bytecode's release: 8, or the oldest one a later compiler still offers.
printf 'class Probe {}\n' >"$work/Probe.java"
release=8
while ! "$javac" --release "$release" -Xlint:-options -d "$work/probe" "$work/Probe.java" 2>/dev/null; do
    release=$((release + 1))
    if [ "$release" -gt 30 ]; then
        echo "build-jars.sh: $javac compiles for no release from 8 on" >&2
        exit 1
    fi
done
[ "$release" -eq 8 ] || echo "build-jars.sh: $javac no longer compiles for Java 8; the jars need Java $release" >&2

# javac with every warning an error but one: later compilers note that an
# old target release will go away, which says nothing of the code.
javac_strict() {
    status=0
    "$javac" -encoding UTF-8 "$@" 2>"$work/javac.log" || status=$?
    if [ "$status" -ne 0 ] || grep -v \
        -e '^warning: \[options\] \(source\|target\) value [0-9]* is obsolete and will be removed' \
        -e '^warning: \[options\] To suppress warnings about obsolete options' \
        -e '^[0-9]* warnings*$' \
        "$work/javac.log" | grep -q 'warning'; then
        cat "$work/javac.log" >&2
        echo "build-jars.sh: javac failed or warned (warnings are errors)" >&2
        exit 1
    fi
}
compile() {
    javac_strict --release "$release" -Xlint:all "$@"
}

# Jar the files under DIR in sorted order: jar would otherwise take the
# directory order of the file system. The manifest names this script as its
# maker, where jar would write its own version and vendor.
printf 'Manifest-Version: 1.0\nCreated-By: build-jars.sh\n' >"$work/manifest.txt"
make_jar() { # JAR_FILE MAIN_CLASS DIR
    (
        cd "$3"
        find . -type f | LC_ALL=C sort | sed 's|^\./||' >"$work/files.list"
        "$jar" --create --file "$1" --date "$date" --manifest "$work/manifest.txt" --main-class "$2" @"$work/files.list"
    )
}

# The loader's URL handler provider extends a class Java 9 brought; only a
# Java 9 or later runtime ever loads it (through the archive's service entry),
# so it is compiled against this JDK's own classes, still as Java 8 bytecode.
provider=$here/loader/src/vrelrt/loader/protocol/VrelHandlerProvider.java
# shellcheck disable=SC2046 # source paths hold no spaces
compile -d "$work/packer" $(find "$here/loader/src" -name '*.java' ! -path "$provider" | LC_ALL=C sort)
# No --release here, so -options: javac would warn of the missing boot class path.
javac_strict -source "$release" -target "$release" -Xlint:all,-options -cp "$work/packer" -d "$work/packer" "$provider"
(cd "$work/packer" && find vrelrt/loader -name '*.class' | LC_ALL=C sort) >"$work/loader-classes.list"
mkdir -p "$work/packer/vrelrt/packer"
mv "$work/loader-classes.list" "$work/packer/vrelrt/packer/"
# shellcheck disable=SC2046
compile -cp "$work/packer" -d "$work/packer" $(find "$here/packer/src" -name '*.java' | LC_ALL=C sort)
make_jar "$out/packer.jar" vrelrt.packer.Packer "$work/packer"
if [ $# -eq 2 ]; then
    cp "$2" "$work/packer/vrelrt/packer/launcher-template.exe"
    make_jar "$out/vrel-pack.jar" vrelrt.packer.ShipmentPacker "$work/packer"
fi

# shellcheck disable=SC2046
compile -d "$work/sample" $(find "$root/samples/app/src" -name '*.java' | LC_ALL=C sort)
cp -R "$root/samples/app/resources/." "$work/sample/"
make_jar "$out/sample-app.jar" sampleapp.SampleApp "$work/sample"
