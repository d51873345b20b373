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
compile="$javac --release 8 -encoding UTF-8 -Xlint:all -Werror"

# Jar the files under DIR in sorted order: jar would otherwise take the
# directory order of the file system.
make_jar() { # JAR_FILE MAIN_CLASS DIR
    (
        cd "$3"
        find . -type f | LC_ALL=C sort | sed 's|^\./||' >"$work/files.list"
        "$jar" --create --file "$1" --date "$date" --main-class "$2" @"$work/files.list"
    )
}

# The loader's URL handler provider extends a class Java 9 brought; only a
# Java 9 or later runtime ever loads it (through the archive's service entry),
# so it is compiled against this JDK's own classes, still as Java 8 bytecode.
provider=$here/loader/src/vrelrt/loader/VrelHandlerProvider.java
# shellcheck disable=SC2046 # source paths hold no spaces
$compile -d "$work/packer" $(find "$here/loader/src" -name '*.java' ! -path "$provider" | LC_ALL=C sort)
$javac -source 8 -target 8 -encoding UTF-8 -Xlint:all,-options -Werror -cp "$work/packer" -d "$work/packer" "$provider"
(cd "$work/packer" && find vrelrt/loader -name '*.class' | LC_ALL=C sort) >"$work/loader-classes.list"
mkdir -p "$work/packer/vrelrt/packer"
mv "$work/loader-classes.list" "$work/packer/vrelrt/packer/"
# shellcheck disable=SC2046
$compile -cp "$work/packer" -d "$work/packer" $(find "$here/packer/src" -name '*.java' | LC_ALL=C sort)
make_jar "$out/packer.jar" vrelrt.packer.Packer "$work/packer"
if [ $# -eq 2 ]; then
    cp "$2" "$work/packer/vrelrt/packer/launcher-template.exe"
    make_jar "$out/vrel-pack.jar" vrelrt.packer.ShipmentPacker "$work/packer"
fi

# shellcheck disable=SC2046
$compile -d "$work/sample" $(find "$root/samples/app/src" -name '*.java' | LC_ALL=C sort)
cp -R "$root/samples/app/resources/." "$work/sample/"
make_jar "$out/sample-app.jar" sampleapp.SampleApp "$work/sample"
