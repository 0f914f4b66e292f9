#!/usr/bin/env bash
# Host-boundary benchmark of the built program with piped answers:
# - the output file as a FIFO (drained by cat) against a regular file, for the same count of
#   sentences (paired runs, the two swapping places every other time): the ratio of the times;
# - a 10 MB answer line: the time to read it.
# Prints medians and the spread (lowest and highest) of the runs.
#
#   bench/host_run.sh [build-dir] [runs] [sentences]
set -euo pipefail
# The build directory as given, from the directory the script was started in.
build=$(realpath -m -- "${1:-$(dirname "$0")/../build}")
cd "$(dirname "$0")/.."
runs=${2:-9}
count=${3:-100000}
bin="$build/quillborrow"
[[ -x "$bin" ]] || { echo "no binary at $bin (build first)"; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/quillborrow-host-bench-XXXXXX")
reader=
cleanup() {
  [[ -n "$reader" ]] && kill "$reader" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
cp -r kamat "$work/"

now() { date +%s.%N; }
median() { sort -g | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
spread() { sort -g | awk 'NR==1{lo=$1} {hi=$1} END {printf "%.3g to %.3g", lo, hi}'; }

# One run writing `name` (sets t, the wall time in seconds).
run_to() {
  local name=$1 t0 t1
  t0=$(now)
  ( cd "$work" && printf '%s\n%s\n\n' "$name" "$count" | "$bin" > /dev/null )
  t1=$(now)
  t=$(echo "$t1 - $t0" | bc -l)
}

run_file() {
  rm -f "$work/file.txt"
  run_to file.txt
  rm -f "$work/file.txt"
}

run_fifo() {
  rm -f "$work/putki.txt"
  mkfifo "$work/putki.txt"
  cat "$work/putki.txt" > /dev/null &
  reader=$!
  run_to putki.txt
  wait "$reader"
  reader=
  rm -f "$work/putki.txt"
}

file_times=()
fifo_times=()
ratios=()
for ((i = 0; i < runs; i++)); do
  if ((i % 2 == 0)); then
    run_file; f=$t
    run_fifo; p=$t
  else
    run_fifo; p=$t
    run_file; f=$t
  fi
  file_times+=("$f")
  fifo_times+=("$p")
  ratios+=("$(echo "$p / $f" | bc -l)")
done
printf '%s sentences, %s paired runs\n' "$count" "$runs"
printf '  regular file %.3f s (%s)\n' "$(printf '%s\n' "${file_times[@]}" | median)" \
  "$(printf '%s\n' "${file_times[@]}" | spread)"
printf '  FIFO         %.3f s (%s)\n' "$(printf '%s\n' "${fifo_times[@]}" | median)" \
  "$(printf '%s\n' "${fifo_times[@]}" | spread)"
printf '  ratio        %.2f (%s)\n' "$(printf '%s\n' "${ratios[@]}" | median)" \
  "$(printf '%s\n' "${ratios[@]}" | spread)"

python3 -c "import sys; sys.stdout.write('a' * (10 << 20) + '\n0\n\n')" > "$work/answer"
answer_times=()
for ((i = 0; i < runs; i++)); do
  t0=$(now)
  ( cd "$work" && "$bin" < answer > /dev/null )
  t1=$(now)
  answer_times+=("$(echo "$t1 - $t0" | bc -l)")
done
printf '10 MB answer line: %.3f s (%s)\n' "$(printf '%s\n' "${answer_times[@]}" | median)" \
  "$(printf '%s\n' "${answer_times[@]}" | spread)"
