#!/usr/bin/env bash
# Builds the program and its tests for the other architectures Debian users have, with Debian's
# cross compilers (the presets arm64, armhf and i386: build-<arch>/, warnings as errors), and
# runs the tests: arm64's and armhf's under qemu-user (each test, and each program a test
# starts, behind the emulator and the target's libraries; binfmt_misc is not needed), i386's by
# the amd64 kernel itself. The libvterm tests are left out (Debian has no cross libvterm), and
# so is the README picture's check, which draws the native program's screen. The target's C
# library's character-set modules come from its Debian package (scripts/target_root.sh).
#
#   scripts/cross.sh                  arm64, armhf and i386
#   scripts/cross.sh armhf            one of them
set -euo pipefail
cd "$(dirname "$0")/.."
(($#)) || set -- arm64 armhf i386
for arch in "$@"; do
  case $arch in
    arm64 | armhf | i386) ;;
    *)
      echo "cross: no such architecture: $arch (arm64, armhf, i386)" >&2
      exit 2
      ;;
  esac
done
scripts/deps.sh --test --cross
jobs=$(nproc)
for arch in "$@"; do
  scripts/target_root.sh "$arch" >/dev/null
  cmake --preset "$arch" >/dev/null
  cmake --build --preset "$arch" -j "$jobs"
  ctest --preset "$arch" -j "$jobs"
done
