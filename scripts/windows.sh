#!/usr/bin/env bash
# Builds the Windows program (build-win/quillborrow.exe) with the MinGW-w64 cross compiler and
# tests it under wine: the unit tests of the host-neutral layers and of the Windows host
# (build-win), then the program itself beside the Linux program, with redirected input and
# output and at a terminal in tmux (build-wine). Installs what a fresh Debian machine lacks.
set -euo pipefail
cd "$(dirname "$0")/.."
packages=(cmake ninja-build g++ make libgtest-dev googletest tmux python3
          g++-mingw-w64-x86-64-posix wine wine64)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  SUDO=""
  [[ $(id -u) -ne 0 ]] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi
jobs=$(nproc)

cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQB_TESTS=ON >/dev/null
cmake --build build-win -j "$jobs"
cmake -S . -B build-wine -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQB_TESTS=ON \
  -DQB_BENCHMARKS=OFF -DQB_WINDOWS_BUILD_DIR="$PWD/build-win" >/dev/null
cmake --build build-wine -j "$jobs" --target qb_wine_tests

# A fresh wine prefix of its own, its server kept up for the whole run and started (like the
# services of the first program) with its output away from ctest, which would otherwise wait
# for it after every test. Wine's own temporary files and the tests' go in the same scratch
# directory, which goes at the end.
export WINEDEBUG=-all LC_ALL=C.UTF-8 WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
scratch=$(mktemp -d -t quillborrow-wine.XXXXXX)
export WINEPREFIX="$scratch/prefix" TMPDIR="$scratch/tmp"
mkdir -p "$WINEPREFIX" "$TMPDIR"
trap 'wineserver -k >/dev/null 2>&1 || true; wineserver -w >/dev/null 2>&1 || true;
      rm -rf "$scratch"' EXIT
wineserver -p </dev/null >/dev/null 2>&1
timeout 300 wineboot -i </dev/null >/dev/null 2>&1

ctest --test-dir build-win --output-on-failure --no-tests=error --timeout 120 -j "$jobs"
ctest --test-dir build-wine -L wine --output-on-failure --no-tests=error --timeout 300 -j "$jobs"
