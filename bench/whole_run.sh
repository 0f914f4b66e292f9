#!/usr/bin/env bash
# Whole-process benchmark: the built program on the shipped word lists with piped answers,
# against a reference that writes the same number of bytes to a file on the same disk in
# 512-byte writes. Prints sentences per second, wall time, peak memory and the ratios
# (medians of paired runs).
#
#   bench/whole_run.sh [build-dir] [runs] [counts...]
set -euo pipefail
# The build directory as given, from the directory the script was started in.
build=$(realpath -m -- "${1:-$(dirname "$0")/../build}")
cd "$(dirname "$0")/.."
runs=${2:-5}
shift $(( $# >= 2 ? 2 : $# ))
counts=("$@")
((${#counts[@]})) || counts=(1000000 16777215)
bin="$build/quillborrow"
[[ -x "$bin" ]] || { echo "no binary at $bin (build first)"; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/quillborrow-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
cp -r kamat "$work/"

now() { date +%s.%N; }
median() { sort -g | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }

# Peak resident memory in KiB of one run.
peak_kib() {
  local count=$1 target=$2
  ( cd "$work" && printf 'out.txt\n%s\n\n' "$count" |
      /usr/bin/time -f '%M' "$bin" > "$target" ) 2>&1 >/dev/null | tail -n 1
}

# One run of the program (sets p, the wall time, and blocks, the 512-byte blocks its file took).
run_program() {
  local count=$1 target=$2 t0 t1 bytes
  rm -f "$work/out.txt" "$work/screen.txt"
  sync
  t0=$(now)
  ( cd "$work" && printf 'out.txt\n%s\n\n' "$count" | "$bin" > "$target" )
  t1=$(now)
  bytes=$(stat -c %s "$work/out.txt")
  blocks=$(( (bytes + 511) / 512 ))
  rm -f "$work/out.txt"
  p=$(echo "$t1 - $t0" | bc -l)
}

# One run of the reference for the program's last number of blocks (sets r). A reference that
# runs first takes that of the previous pair: the same count of sentences, which the seed (the
# time of day) moves by a few blocks at most.
run_reference() {
  local t0 t1
  rm -f "$work/ref"
  sync
  t0=$(now)
  dd if=/dev/zero of="$work/ref" bs=512 count="$blocks" status=none
  t1=$(now)
  rm -f "$work/ref"
  r=$(echo "$t1 - $t0" | bc -l)
}

printf '%-10s %-6s %10s %10s %12s %8s %10s\n' count stdout prog_s ref_s sentences/s ratio peak_MiB
base_peak=$(peak_kib 10 /dev/null)
for count in "${counts[@]}"; do
  for mode in null file; do
    target=/dev/null
    [[ $mode == file ]] && target="$work/screen.txt"
    prog_times=()
    ref_times=()
    ratios=()
    for ((i = 0; i < runs; i++)); do
      # The two runs of a pair swap places every other time, so that neither always comes
      # first after the clean-up (the disk may still be busy with the previous run's file).
      if ((i % 2 == 0)); then
        run_program "$count" "$target"
        run_reference
      else
        run_reference
        run_program "$count" "$target"
      fi
      prog_times+=("$p")
      ref_times+=("$r")
      ratios+=("$(echo "$p / $r" | bc -l)")
    done
    pm=$(printf '%s\n' "${prog_times[@]}" | median)
    rm_=$(printf '%s\n' "${ref_times[@]}" | median)
    ratio=$(printf '%s\n' "${ratios[@]}" | median)
    peak=$(peak_kib "$count" "$target")
    printf '%-10s %-6s %10.3f %10.3f %12.0f %8.3f %10.2f\n' "$count" "$mode" "$pm" "$rm_" \
      "$(echo "$count / $pm" | bc -l)" "$ratio" "$(echo "$peak / 1024" | bc -l)"
  done
  echo "peak growth over 10 sentences: $(( $(peak_kib "$count" /dev/null) - base_peak )) KiB"
done
