#!/usr/bin/env bash
# Installs, with apt-get, whatever the build, Wine to try the exe, the tests
# and the benchmarks need and this machine lacks (the real applications the
# Java suites pack among them, and Maven with the plugins Debian packages for
# the Maven plugin's offline build); says what it installs.
set -euo pipefail

want=(cmake make g++ git python3 g++-mingw-w64-i686 binutils-mingw-w64-i686 openjdk-17-jdk-headless
      wine wine32:i386 wine64 libgtest-dev libgmock-dev libbenchmark-dev libssl-dev openssl valgrind
      clang-14 libclang-rt-14-dev libmaven3-core-java
      librhino-java libxalan2-java antlr4 libh2-java libclojure-java jython opensc-pkcs11 softhsm2
      libspring-context-java libspring-core-java libspring-beans-java libspring-aop-java libspring-expression-java
      libcommons-logging-java libreflections-java libjavassist-java libslf4j-java libjetty9-java libservlet-api-java
      libicu4j-java libtomcat10-embed-java libtomcat10-java fonts-dejavu-core osslsigncode
      maven maven-debian-helper libmaven-plugin-tools-java libmaven-compiler-plugin-java libmaven-resources-plugin-java
      libmaven-jar-plugin-java libmaven-install-plugin-java libsurefire-java junit5)

as_root() {
  if [[ $(id -u) -eq 0 ]]; then "$@"; else sudo "$@"; fi
}

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

missing=()
for package in "${want[@]}"; do
  installed "$package" || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "installing: ${missing[*]}"
if printf '%s\n' "${missing[@]}" | grep -q ':i386$' && ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "adding the i386 architecture (for 32-bit Wine)"
  as_root dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
as_root apt-get update -q
as_root apt-get install -y -q "${missing[@]}"
