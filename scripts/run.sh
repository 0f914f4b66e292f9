#!/usr/bin/env bash
# Builds the program and starts it in the repository, where kamat/ is.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DQB_TESTS=OFF -DQB_BENCHMARKS=OFF >/dev/null
cmake --build build --target quillborrow >/dev/null
exec build/quillborrow
