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
