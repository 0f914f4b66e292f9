#!/usr/bin/env bash
# The program in a web page, built with Debian's emscripten (the preset "web"):
#
#   scripts/web.sh              builds build-web/site/ (the page) and build-web/node/ (the same
#                               program for Node: node build-web/node/quillborrow.js)
#   scripts/web.sh serve [PORT] builds it and serves the page on http://127.0.0.1:PORT/ (8437)
#   scripts/web.sh test         builds it with its unit tests, and the native program beside it
#                               (build-release/), and runs the unit tests under Node, the page's
#                               tests in headless Chromium and the Node build's byte checks against
#                               the native program (tests/web/), then the host boundary's process
#                               tests with the Node build in the native program's place
#                               (build/tests/qb_process_tests, QB_NODE_PROGRAM)
#
# Installs what a fresh Debian machine lacks (scripts/deps.sh --web, and the tests' npm packages
# from tests/web/package-lock.json). QB_WERROR=ON in the environment makes every warning an
# error (CI sets it).
set -euo pipefail
cd "$(dirname "$0")/.."
action=${1:-build}
case "$action" in
  build | serve | test) ;;
  *)
    echo "usage: scripts/web.sh [build | serve [PORT] | test]" >&2
    exit 2
    ;;
esac
scripts/deps.sh --web
jobs=$(nproc)

# emscripten's optimiser runs under node and needs Debian's acorn, which a node from elsewhere
# does not find by itself.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
# The web build's unit tests (tests/CMakeLists.txt says which) are built for a test run only.
unit_tests=OFF
[[ "$action" == test ]] && unit_tests=ON
cmake --preset web -DQB_WERROR="${QB_WERROR:-OFF}" -DQB_TESTS="$unit_tests" >/dev/null
cmake --build --preset web -j "$jobs"

case "$action" in
  serve)
    exec node tests/web/lib/server.mjs "${2:-8437}"
    ;;
  test)
    ctest --test-dir build-web -j "$jobs" --output-on-failure --no-tests=error
    cmake --preset release -DQB_WERROR="${QB_WERROR:-OFF}" >/dev/null
    cmake --build --preset release -j "$jobs"
    (cd tests/web && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
    node --test tests/web/*.test.mjs
    # The host boundary's tables of the process tests (names that lead out, mounts, swaps, FIFOs,
    # a reader gone) with the Node build in the native program's place: the tests named
    # *UnderNode, built in build/ (the preset "test"), in shards side by side.
    scripts/deps.sh --test
    cmake --preset test -DQB_WERROR="${QB_WERROR:-OFF}" >/dev/null
    cmake --build --preset test -j "$jobs" --target qb_process_tests
    shards=4
    logs=$(mktemp -d -t quillborrow-node-boundary.XXXXXX)
    pids=()
    for ((shard = 0; shard < shards; shard++)); do
      QB_NODE_PROGRAM="$PWD/build-web/node/quillborrow.js" GTEST_TOTAL_SHARDS=$shards \
        GTEST_SHARD_INDEX=$shard build/tests/qb_process_tests --gtest_filter='*UnderNode' \
        >"$logs/$shard.log" 2>&1 &
      pids+=($!)
    done
    failed=0
    for ((shard = 0; shard < shards; shard++)); do
      wait "${pids[$shard]}" || failed=1
      grep -E '^\[ +(OK|FAILED|PASSED|SKIPPED) +\]|^\[ (race|alias|escape|fifo) ' "$logs/$shard.log" || true
    done
    if ((failed)); then
      cat "$logs"/*.log >&2
      rm -rf "$logs"
      echo "web: the host boundary's tests under Node failed (above)" >&2
      exit 1
    fi
    rm -rf "$logs"
    ;;
esac
