#!/usr/bin/env bash
# Builds the Windows program (build-win/quillborrow.exe) with the MinGW-w64 cross compiler and
# tests it under wine: the unit tests of the host-neutral layers and of the Windows host
# (build-win, the preset "windows"), then the program itself beside the Linux program, with
# redirected input and output and at a terminal in tmux, and the zip it is packed in, unpacked
# and started from another folder (build-wine, the preset "wine").
# Installs what a fresh Debian machine lacks. QB_WERROR=ON in the environment makes every
# warning an error (CI sets it).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

# The Windows build and the zip it is packed in (build-win/quillborrow-<version>-win64.zip),
# which a wine test unpacks and runs, as scripts/package.sh --windows makes them; then the
# build of the tests that run them under wine.
scripts/package.sh --windows
cmake --preset wine -DQB_WERROR="${QB_WERROR:-OFF}" >/dev/null
cmake --build --preset wine -j "$jobs"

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
# The prefix's registry saved to its files (its server holds it in memory until it ends), for
# the tests that copy the prefix to run a server of their own in a mount namespace of theirs;
# then the server and the services started again, away from ctest's output as before.
wineserver -k >/dev/null 2>&1 || true
wineserver -w >/dev/null 2>&1 || true
wineserver -p </dev/null >/dev/null 2>&1
timeout 300 wineboot </dev/null >/dev/null 2>&1

ctest --preset windows -j "$jobs"
ctest --preset wine -j "$jobs"
