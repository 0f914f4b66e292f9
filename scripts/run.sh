#!/usr/bin/env bash
# Builds the program (optimised, in build-release/) and starts it in the repository, where
# kamat/ is; the output file it writes goes there too. Arguments are passed on. The test build
# (build/, build-asan/) is left as it is.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQB_TESTS=OFF \
  -DQB_BENCHMARKS=OFF -DQB_SANITIZE=OFF -DQB_FUZZ=OFF >/dev/null
cmake --build build-release --target quillborrow >/dev/null
exec build-release/quillborrow "$@"
