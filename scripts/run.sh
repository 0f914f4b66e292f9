#!/usr/bin/env bash
# Builds the program (optimised, in build-release/: the preset "release"), installs it there as
# an install would (build-release/installed/: bin/quillborrow, its lists in
# share/quillborrow/kamat/, the man page) and starts it in run/, a git-ignored directory of the
# repository, where the output file it writes goes; the lists are found from the executable, as
# installed lists are, unless run/ has a kamat/ of its own. Arguments are passed on. The test
# build (build/, build-asan/) is left as it is. Warnings are not errors here unless
# QB_WERROR=ON is in the environment (CI's check of the set-up sets it).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset release -DQB_WERROR="${QB_WERROR:-OFF}" >/dev/null
if ! log=$(cmake --build --preset release 2>&1 &&
  cmake --install build-release --prefix "$PWD/build-release/installed" 2>&1); then
  printf '%s\n' "$log" >&2
  exit 1
fi
mkdir -p run
cd run
exec ../build-release/installed/bin/quillborrow "$@"
