#!/usr/bin/env bash
# Puts vrel-pack.jar, as a build tree made it, and the Maven plugin built on
# it into the local repository that tools/mvn_offline.sh gives Maven, so a
# project's offline build can use the plugin (samples/maven-app does).
#
#   java/maven-plugin/install.sh [VREL_PACK_JAR]
#
# VREL_PACK_JAR defaults to the build tree's (LAUNCHER_BUILD_DIR or build/,
# which ./build.sh fills). The plugin is built in a temporary folder, so the
# source tree stays as it is. VREL_MAVEN_REPO names another local
# repository, as for mvn_offline.sh.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${LAUNCHER_BUILD_DIR:-$root/build}
jar=${1:-$build/vrel-pack.jar}
[[ -f "$jar" ]] || { echo "install.sh: no $jar (run ./build.sh first)" >&2; exit 2; }
mvn=("$root/tools/mvn_offline.sh" -q)

# The packer's version as the jar states it ("vrel-pack.jar 1.1: ..."), which
# the plugin's POM must name as its own: a plugin runs the packer of its release.
version=$(java -jar "$jar" --version | sed -n 's/^vrel-pack\.jar \([^:]*\):.*/\1/p')
[[ -n "$version" ]] || { echo "install.sh: $jar does not name its version" >&2; exit 2; }
pom_version=$(sed -n '0,/<version>/s|^  <version>\(.*\)</version>|\1|p' "$here/pom.xml")
[[ "$pom_version" == "$version" ]] || {
  echo "install.sh: $here/pom.xml is version $pom_version, $jar is $version: name $version there" \
       "and in the projects that use the plugin" >&2
  exit 2
}
"${mvn[@]}" org.apache.maven.plugins:maven-install-plugin:3.1.0:install-file -Dfile="$jar" \
  -DgroupId=vrelrt -DartifactId=vrel-pack -Dversion="$version" -Dpackaging=jar
work=$(mktemp -d "${TMPDIR:-/tmp}/vrel-maven-plugin.XXXXXX")
trap 'rm -rf "$work"' EXIT
"${mvn[@]}" -f "$here/pom.xml" -Dvrel.buildDirectory="$work" install
