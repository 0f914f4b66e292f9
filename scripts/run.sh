#!/usr/bin/env bash
# Builds the program (optimised, in build-release/: the preset "release") and starts it in the
# repository, where kamat/ is; the output file it writes goes there too. Arguments are passed
# on. The test build (build/, build-asan/) is left as it is. Warnings are not errors here
# unless QB_WERROR=ON is in the environment (CI's check of the set-up sets it).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset release -DQB_WERROR="${QB_WERROR:-OFF}" >/dev/null
if ! log=$(cmake --build --preset release 2>&1); then
  printf '%s\n' "$log" >&2
  exit 1
fi
exec build-release/quillborrow "$@"
