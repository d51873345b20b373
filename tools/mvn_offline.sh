#!/usr/bin/env bash
# Maven offline on Debian's packaged artifacts (java/maven-plugin/settings.xml),
# with a local repository of its own, so nothing is written into the
# system's (/usr/share/maven-repo) or into ~/.m2.
#
#   tools/mvn_offline.sh [MAVEN ARGUMENT]...
#
# VREL_MAVEN_REPO names the local repository (default: maven-repo in the
# build tree, LAUNCHER_BUILD_DIR or build/). The artifacts it takes from
# Debian's are copies, made on first use.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
repo=${VREL_MAVEN_REPO:-${LAUNCHER_BUILD_DIR:-$root/build}/maven-repo}
mkdir -p "$repo"
# Offline Maven reads no repository unless its protocol is named here.
exec mvn -o -B -s "$root/java/maven-plugin/settings.xml" -Dmaven.repo.local="$(cd "$repo" && pwd)" \
  -Daether.offline.protocols=file -Dstyle.color=never "$@"
