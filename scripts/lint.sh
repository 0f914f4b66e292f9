#!/usr/bin/env bash
# Lint, as CI runs it: every C++ source and header that git tracks in the layout .clang-format
# gives (clang-format as a check; nothing is rewritten), and the checks .clang-tidy names, every
# finding an error, over every source of the Linux build (clang-tidy reads the compile commands
# of build-tidy/, configured with clang++; nothing is compiled). Installs the tools when they
# are missing.
#
#   scripts/lint.sh          check
#   scripts/lint.sh --fix    rewrite the sources in the layout of .clang-format, then check
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh --lint

mapfile -t sources < <(git ls-files -- '*.cpp' '*.h')
if [[ "${1:-}" == "--fix" ]]; then
  clang-format -i "${sources[@]}"
fi
echo "lint: clang-format over ${#sources[@]} files"
clang-format --dry-run -Werror "${sources[@]}"

# Every unit test's suite is named after the unit it tests, so that `ctest -R <Unit>` finds its
# tests: a suite in tests/<folder>/<unit>_test.cpp begins with <unit> in UpperCamelCase
# (text_file_test.cpp: TextFile, TextFileHoldBack). The whole program's tests (tests/process,
# tests/wine) are named after what they put the program through.
echo "lint: the unit tests' suite names"
misnamed=0
while IFS= read -r file; do
  unit=$(basename "$file" _test.cpp | sed -E 's/(^|_)([a-z0-9])/\U\2/g')
  while IFS=: read -r line suite; do
    if [[ "$suite" != "$unit"* ]]; then
      echo "$file:$line: suite $suite is not named after its unit ($unit...)" >&2
      misnamed=1
    fi
  done < <(grep -noE '^(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\([A-Za-z0-9_]+' "$file" |
    sed -E 's/^([0-9]+):[A-Z_]+\(/\1:/')
done < <(git ls-files -- 'tests/*_test.cpp' ':!tests/process/' ':!tests/wine/')
((misnamed == 0))

cmake --preset tidy >/dev/null
echo "lint: clang-tidy over the Linux build's sources"
# The project's own sources (not GoogleTest's or the system's); the Windows host needs its
# headers, which a Linux build has not got, and is left to the compiler's warnings.
run-clang-tidy -p build-tidy -quiet -j "$(nproc)" \
  "$PWD/(bench|console|generator|platform|runtime|tests)/" >build-tidy/tidy.log 2>&1 || {
  grep -E "(warning|error):" build-tidy/tidy.log | sort -u >&2 || cat build-tidy/tidy.log >&2
  echo "lint: clang-tidy found the above (the whole log: build-tidy/tidy.log)" >&2
  exit 1
}
echo "lint: clean"
