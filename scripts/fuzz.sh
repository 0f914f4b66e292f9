#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan, in build-fuzz/: the preset "fuzz") and
# runs each of them for the given number of seconds (default 30), all at once, each in its own
# process. QB_WERROR=ON in the environment makes every warning an error (CI sets it).
#
#   scripts/fuzz.sh [seconds-per-target] [target ...]
#
# Targets are tests/fuzz/<name>_fuzz.cpp; name them without the suffix to run only some. Each
# starts from its committed seeds (tests/fuzz/corpus/<name>/) and from what earlier runs found
# (build-fuzz/corpus/<name>/, kept between runs). Any crash, property failure, leak, timeout or
# memory blow-up fails the script; the input that caused it is in build-fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
shift || true

scripts/deps.sh --test
cmake --preset fuzz -DQB_WERROR="${QB_WERROR:-OFF}" >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

targets=("$@")
if ((${#targets[@]} == 0)); then
  for source in tests/fuzz/*_fuzz.cpp; do
    name=$(basename "$source" .cpp)
    targets+=("${name%_fuzz}")
  done
fi

mkdir -p build-fuzz/artifacts build-fuzz/logs
pids=()
for name in "${targets[@]}"; do
  binary=build-fuzz/tests/fuzz/${name}_fuzz
  [[ -x "$binary" ]] || { echo "fuzz: no target $name" >&2; exit 2; }
  mkdir -p "build-fuzz/corpus/$name"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
    -print_final_stats=1 -artifact_prefix="build-fuzz/artifacts/$name-" \
    "build-fuzz/corpus/$name" "tests/fuzz/corpus/$name" >"build-fuzz/logs/$name.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  name=${targets[$i]}
  log=build-fuzz/logs/$name.log
  if wait "${pids[$i]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
    echo "fuzz: $name passed: ${runs:-?} executions in ${seconds} s (${rate:-?}/s)"
  else
    failed=1
    echo "fuzz: $name FAILED (log: $log)"
    grep -E 'property violated|ERROR:|SUMMARY:|Test unit written' "$log" || tail -n 30 "$log"
  fi
done
exit "$failed"
