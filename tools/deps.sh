#!/bin/sh
# Looks for what a make target needs by trying the tools and headers
# themselves (no package database is asked, so this works without dpkg).
# What is missing is installed with apt-get where apt exists, as root or
# through sudo; otherwise one message names it all.
#   deps.sh NEED...
# NEED is one of: build test clang package importers.
set -u
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The first dotted number standing as a word in a tool's --version line
# ("re2c 3.0", "bison (GNU Bison) 3.8.2").
tool_version() {
  "$1" --version 2>/dev/null | head -1 | grep -oE '(^| )[0-9]+(\.[0-9]+)+' | head -1 | tr -d ' '
}

# HAVE >= WANT, both dotted versions.
at_least() {
  [ -n "$1" ] && [ "$(printf '%s\n%s\n' "$2" "$1" | sort -V | head -1)" = "$2" ]
}

# Builds the C++ text on standard input with COMPILER and FLAGS.
builds() {
  compiler=$1
  shift
  command -v "$compiler" >/dev/null 2>&1 &&
    cat > "$scratch/probe.cc" &&
    "$compiler" -std=c++20 "$scratch/probe.cc" -o "$scratch/probe" "$@" >/dev/null 2>&1
}

have_cxx20() {
  builds g++ <<'CC'
#include <concepts>
#include <span>
int main() { std::span<const int> s; return static_cast<int>(s.size()); }
CC
}

have_gtest() {
  builds g++ -lgtest_main -lgtest -pthread <<'CC' &&
#include <gtest/gtest.h>
TEST(Probe, Links) {}
CC
    builds g++ -fsyntax-only <<'CC'
#include <gmock/gmock.h>
CC
}

have_fuzzer_runtime() {
  builds clang++ -fsanitize=fuzzer,address,undefined <<'CC'
#include <cstddef>
#include <cstdint>
extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }
CC
}

have_assimp() {
  builds g++ -fsyntax-only <<'CC'
#include <assimp/Importer.hpp>
CC
}

have_stb_image() {
  builds g++ $(pkg-config --cflags --libs stb 2>/dev/null) <<'CC'
#include <stb_image.h>
int main() { return stbi_failure_reason() != nullptr; }
CC
}

have_gdal() {
  command -v gdal-config >/dev/null 2>&1 &&
    builds g++ -fsyntax-only $(gdal-config --cflags) <<'CC'
#include <gdal.h>
CC
}

have() { command -v "$1" >/dev/null 2>&1; }

# Fills $missing ("what it is" lines) and $packages (Debian names).
check() {
  missing=""
  packages=""
  for need in "$@"; do
    case $need in
      build)
        at_least "$(tool_version cmake)" 3.25 || lack "cmake >= 3.25" cmake
        have ninja || lack "ninja" ninja-build
        have_cxx20 || lack "g++ with C++20 (g++ >= 10)" g++
        at_least "$(tool_version bison)" 3.8 || lack "bison >= 3.8" bison
        at_least "$(tool_version re2c)" 3.0 || lack "re2c >= 3.0" re2c ;;
      test)
        have_gtest || lack "GoogleTest and GoogleMock (headers and libraries)" "libgtest-dev libgmock-dev" ;;
      clang)
        have_fuzzer_runtime || lack "clang++ with its sanitizer and libFuzzer runtimes" "clang libclang-rt-dev" ;;
      package)
        have dpkg-deb || lack "dpkg-deb" dpkg
        have dpkg-shlibdeps || lack "dpkg-shlibdeps" dpkg-dev
        have lintian || lack "lintian" lintian
        have gzip || lack "gzip" gzip ;;
      importers)
        have_assimp || lack "the Assimp library headers" libassimp-dev
        have assimp || lack "the assimp command" assimp-utils
        have pkg-config || lack "pkg-config" pkg-config
        have_stb_image || lack "the stb_image library" libstb-dev
        have_gdal || lack "the GDAL library headers" libgdal-dev
        have gdal_translate || lack "the GDAL commands" gdal-bin ;;
      *) echo "deps.sh: unknown need $need" >&2; exit 2 ;;
    esac
  done
}

lack() {
  missing="$missing
  $1"
  packages="$packages $2"
}

check "$@"
[ -z "$packages" ] && exit 0

if have apt-get; then
  if [ "$(id -u)" = 0 ]; then sudo=""; elif have sudo; then sudo=sudo; else sudo=none; fi
  if [ "$sudo" != none ]; then
    echo "installing:$packages"
    $sudo apt-get update -qq >/dev/null &&
      DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq $packages >/dev/null
    check "$@"
    [ -z "$packages" ] && exit 0
  fi
fi

echo "error: missing, please install:$missing
(Debian/Ubuntu packages:$packages)" >&2
exit 1
