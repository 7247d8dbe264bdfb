#!/bin/sh
# Looks for what a make target needs by trying the tools and headers
# themselves (no package database is asked, so this works without dpkg).
# What is missing is installed with apt-get where apt exists, as root or
# through sudo, with one line saying what is missing and how much will be
# downloaded, then a line per stage; otherwise one message names it all.
#   deps.sh NEED...
# NEED is one of: build test clang package importers bench format.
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
  builds g++ -lgtest_main -lgtest -pthread <<'CC'
#include <gtest/gtest.h>
TEST(Probe, Links) {}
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

# The classic scripts of three.js that sceneview inlines into every page.
have_three_js() {
  [ -f /usr/share/javascript/three/three.min.js ] &&
    [ -f /usr/share/javascript/three/examples/js/controls/OrbitControls.js ]
}

# Fills $missing ("what it is" lines), $named (the same on one line) and
# $packages (Debian names).
check() {
  missing=""
  named=""
  packages=""
  for need in "$@"; do
    case $need in
      build)
        at_least "$(tool_version cmake)" 3.25 || lack "cmake >= 3.25" cmake
        have ninja || lack "ninja" ninja-build
        have_cxx20 || lack "g++ with C++20 (g++ >= 10)" g++
        at_least "$(tool_version bison)" 3.8 || lack "bison >= 3.8" bison
        at_least "$(tool_version re2c)" 3.0 || lack "re2c >= 3.0" re2c
        have_three_js || lack "three.js with its orbit controls (inlined into sceneview's pages)" libjs-three ;;
      test)
        have_gtest || lack "GoogleTest (headers and libraries)" libgtest-dev
        have chromium || lack "chromium (sceneview's pages are tested in it)" chromium ;;
      clang)
        have_fuzzer_runtime || lack "clang++ with its sanitizer and libFuzzer runtimes" "clang libclang-rt-dev" ;;
      package)
        have dpkg-deb || lack "dpkg-deb" dpkg
        have dpkg-shlibdeps || lack "dpkg-shlibdeps" dpkg-dev
        have lintian || lack "lintian" lintian
        have gzip || lack "gzip" gzip ;;
      importers)
        have_assimp || lack "the Assimp library headers" libassimp-dev
        have pkg-config || lack "pkg-config" pkg-config
        have_stb_image || lack "the stb_image library" libstb-dev
        have_gdal || lack "the GDAL library headers" libgdal-dev ;;
      bench)
        have assimp || lack "the assimp command" assimp-utils
        have gdal_translate || lack "the GDAL commands" gdal-bin ;;
      format)
        have clang-format || lack "clang-format" clang-format
        have git || lack "git" git ;;
      *) echo "deps.sh: unknown need $need" >&2; exit 2 ;;
    esac
  done
}

lack() {
  missing="$missing
  $1"
  named="${named:+$named, }$1"
  packages="$packages $2"
}

# Prints "N packages, about S MB to download" for what apt would install
# (nothing when apt cannot tell).
download_size() {
  $sudo apt-get install --print-uris -qq $packages 2>/dev/null |
    awk '$1 ~ /^\x27/ { n++; bytes += $3 }
         END { if (!n) exit
               mb = bytes / 1e6
               printf "%d package%s, about %." (mb < 10 ? 1 : 0) "f MB to download\n",
                      n, n == 1 ? "" : "s", mb }'
}

# apt-get install with a line per tenth of the download and of the unpacking
# and setting up (apt's status lines on descriptor 3), its own text kept in a
# log that is shown only when it fails. No questions, so no debconf notes.
install_packages() {
  log=$scratch/apt.log
  { $sudo sh -c 'DEBIAN_FRONTEND=noninteractive apt-get install -y -q \
        -o APT::Status-Fd=3 -o Dpkg::Use-Pty=0 "$@" 3>&1 >"$0" 2>&1' "$log" $packages
    echo $? > "$scratch/status"
  } | awk -F: '
      $1 == "dlstatus" && $3 >= got + 10 { got = $3 - $3 % 10; printf "  downloading %d%%\n", got }
      $1 == "pmstatus" && $3 >= set + 10 { set = $3 - $3 % 10; printf "  installing  %d%%\n", set }
      { fflush() }'
  status=$(cat "$scratch/status")
  [ "$status" = 0 ] || { tail -20 "$log" >&2; return 1; }
}

check "$@"
[ -z "$packages" ] && exit 0

if have apt-get; then
  if [ "$(id -u)" = 0 ]; then sudo=""; elif have sudo; then sudo=sudo; else sudo=none; fi
  if [ "$sudo" != none ]; then
    echo "missing: $named; reading the package lists (apt-get update)"
    if $sudo apt-get update -qq >/dev/null; then
      echo "installing$packages: $(download_size)"
      install_packages && echo "  installed"
    fi
    check "$@"
    [ -z "$packages" ] && exit 0
  fi
fi

echo "error: missing, please install:$missing
On Debian or Ubuntu, as root: apt-get install$packages" >&2
exit 1
