#!/usr/bin/env bash
# Builds everything and runs every test twice: in a normal build (build/, the preset "test")
# and in an AddressSanitizer + UndefinedBehaviorSanitizer build (build-asan/, the preset
# "asan"). The presets (CMakePresets.json) name every option the builds rely on, whatever an
# earlier configuration left in their caches, and a build that finds no tests fails. The
# tests include the check of the word lists (scripts/check_kamat.py). QB_WERROR=ON in the
# environment makes every warning an error (CI sets it). Each build's results are kept in its
# tests.xml (JUnit), which the check of a fresh machine compares (scripts/check_setup.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh --test
jobs=$(nproc)

for preset in test asan; do
  cmake --preset "$preset" -DQB_WERROR="${QB_WERROR:-OFF}" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs" --output-junit tests.xml
done
