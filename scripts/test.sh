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

# What a build's tests.xml says was skipped, each test with the reason it gave. A test skips
# only for what the set-up cannot give (a missing tool that it installs fails the test:
# tests/support/missing_tool.h), so on a machine set up as CI's this says "none skipped".
skipped() {
  python3 - "$1" <<'PY'
import sys
import xml.etree.ElementTree as tree

cases = tree.parse(sys.argv[1]).getroot().iter("testcase")
skips = [c for c in cases if c.get("status") == "notrun"]
print(f"test.sh: {sys.argv[1]}: {len(skips) or 'none'} skipped")
for case in skips:
    out = (case.findtext("system-out") or "").splitlines()
    said = [out[i + 1] for i, line in enumerate(out[:-1]) if line.endswith(": Skipped")]
    print(f"  {case.get('name')}: {said[0] if said else '(no reason given)'}")
PY
}

for preset in test asan; do
  cmake --preset "$preset" -DQB_WERROR="${QB_WERROR:-OFF}" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs" --output-junit tests.xml
done
skipped build/tests.xml
skipped build-asan/tests.xml
