#!/bin/sh
# Builds OUT_DIR/packer.jar (packer plus the loader it copies into archives)
# and OUT_DIR/sample-app.jar; given the launcher template the Windows build
# made, also OUT_DIR/vrel-pack.jar, the same classes and the template, which
# makes whole shipments. Only the JDK's javac and jar; the bytecode runs on
# Java 8. Entries are listed in sorted order with one fixed date, so the
# same sources, template and JDK give the same jars.
# JAVAC and JAR may name the tools; otherwise they are taken from PATH.
#
#   build-jars.sh [--admit OPTION]... OUT_DIR [LAUNCHER_TEMPLATE.exe]
#
# --admit builds, for a benchmark, a loader whose guard also admits OPTION
# exactly as written (bench/loader_startup.py's class-load log); the jars
# of every shipment are built without it, and --version names such a build.
set -eu

usage() {
    echo "usage: $0 [--admit OPTION]... OUT_DIR [LAUNCHER_TEMPLATE.exe]" >&2
    exit 2
}
admitted=""
while [ $# -gt 0 ] && [ "$1" = "--admit" ]; do
    [ $# -ge 2 ] || usage
    case "$2" in
        *\"* | *\\* | "") echo "build-jars.sh: --admit takes an option without quotes or backslashes" >&2; exit 2 ;;
    esac
    admitted="$admitted${admitted:+, }\"$2\""
    shift 2
done
if [ $# -ne 1 ] && [ $# -ne 2 ]; then
    usage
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
# directory order of the file system. The manifest names this script and
# the compiler as its makers, where jar would write its own version and
# vendor: another release of javac writes other class files, and the
# packer's --version reads the compiler from here.
compiler=$("$javac" -version 2>&1 | sed -n 's/^\(javac [0-9][0-9A-Za-z._+-]*\)$/\1/p' | head -n 1)
[ -n "$compiler" ] || { echo "build-jars.sh: $javac -version names no javac release" >&2; exit 1; }
printf 'Manifest-Version: 1.0\nCreated-By: build-jars.sh with %s\n' "$compiler" >"$work/manifest.txt"
make_jar() { # JAR_FILE MAIN_CLASS DIR
    (
        cd "$3"
        find . -type f | LC_ALL=C sort | sed 's|^\./||' >"$work/files.list"
        "$jar" --create --file "$1" --date "$date" --manifest "$work/manifest.txt" --main-class "$2" @"$work/files.list"
    )
}

# The facts the loader and the packer share with the launcher and the tests,
# as a class made from facts.txt: a name such as record.md5 becomes
# RECORD_MD5; text a String, words a list of them, number an int, bytes a
# method that gives a fresh array.
mkdir -p "$work/generated/vrelrt/loader/base"
facts_java=$work/generated/vrelrt/loader/base/Facts.java
awk '
    /^[ \t]*(#|$)/ { next }
    NF < 3 || ($2 != "text" && $2 != "words" && $2 != "number" && $2 != "bytes") {
        print "build-jars.sh: facts.txt: not NAME TYPE VALUE...: " $0 > "/dev/stderr"; failed = 1; exit 1
    }
    {
        id = toupper($1); gsub(/\./, "_", id)
        if ($2 == "number") {
            print "    public static final int " id " = " $3 ";"
        } else if ($2 == "bytes") {
            camel = ""; n = split(tolower($1), parts, ".")
            for (i = 1; i <= n; i++) camel = camel (i == 1 ? parts[i] : toupper(substr(parts[i], 1, 1)) substr(parts[i], 2))
            list = ""
            for (i = 3; i <= NF; i++) list = list (i > 3 ? ", " : "") "(byte) 0x" $i
            print "    public static byte[] " camel "() {"
            print "        return new byte[] {" list "};"
            print "    }"
        } else {
            list = ""
            for (i = 3; i <= NF; i++) {
                # A backslash written as Java writes one in a string.
                n = split($i, pieces, "\\"); word = pieces[1]
                for (j = 2; j <= n; j++) word = word "\\\\" pieces[j]
                list = list (i > 3 ? ", " : "") "\"" word "\""
            }
            if ($2 == "text") {
                print "    public static final String " id " = " list ";"
            } else {
                print "    public static final List<String> " id " = Collections.unmodifiableList(Arrays.asList(" list "));"
            }
        }
    }
' "$root/facts.txt" >"$work/facts.body"
{
    printf '%s\n' "package vrelrt.loader.base;" "" "import java.util.Arrays;" "import java.util.Collections;" \
        "import java.util.List;" "" "/** Made by java/build-jars.sh from facts.txt, the one home of these values. */" \
        "public final class Facts {" "    private Facts() {" "    }" ""
    cat "$work/facts.body"
    printf '}\n'
} >"$facts_java"

# What a benchmark's build admits beyond the guard's table; nothing in any other.
mkdir -p "$work/generated/vrelrt/loader/guard"
build_admitted=$work/generated/vrelrt/loader/guard/BuildAdmitted.java
printf '%s\n' "package vrelrt.loader.guard;" "" "import java.util.Arrays;" "import java.util.Collections;" \
    "import java.util.List;" "" \
    "/** Made by java/build-jars.sh: the options a benchmark's build admits beyond the table; none in any other. */" \
    "public final class BuildAdmitted {" \
    "    public static final List<String> OPTIONS = Collections.unmodifiableList(Arrays.<String>asList($admitted));" "" \
    "    private BuildAdmitted() {" "    }" "}" >"$build_admitted"

# The loader's URL handler provider extends a class Java 9 brought; only a
# Java 9 or later runtime ever loads it (through the archive's service entry),
# so it is compiled against this JDK's own classes, still as Java 8 bytecode.
provider=$here/loader/src/vrelrt/loader/protocol/VrelHandlerProvider.java
# shellcheck disable=SC2046 # source paths hold no spaces
compile -d "$work/packer" "$facts_java" "$build_admitted" $(find "$here/loader/src" -name '*.java' ! -path "$provider" | LC_ALL=C sort)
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
