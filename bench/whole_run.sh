#!/usr/bin/env bash
# Whole-process benchmark: the built program on the shipped word lists with piped answers
# (standard output to /dev/null and to a file), beside three references that write a file of
# the program's size on the same disk:
#   dd     dd bs=512 from /dev/zero: a read for every 512-byte block
#   w512   512-byte writes from one buffer, nothing read or made per block (bench/block_writes.cpp)
#   w512s  with standard output to a file, the host's side of the program before the
#          write-behind: the output file in 512-byte writes and the screen text beside it in
#          256 KiB writes, in turn (with standard output to /dev/null it is w512)
#   gen512 a tight program that makes the sentences as the program does (the same lists, the
#          same generator) and writes them in 512-byte writes, nothing else (bench/sentence_writes.cpp)
#   gen512s with standard output to a file, the same with every sentence also echoed to it in
#          256 KiB writes (with standard output to /dev/null it is gen512)
#   w1M    1 MiB writes from one buffer: about the cost of the page cache's copy alone
#   lim    the limit: every file the program writes (the output file, and with standard output
#          to a file the screen text beside it, block by block in turn) in 1 MiB writes into
#          space reserved ahead; its own ratio to w512 is the floor of the program's
# With QB_BENCH_BEFORE=<a quillborrow binary> in the environment (one built from before the
# write-behind, say), that program runs in every round too, on the same answers, as "before".
# A round runs each once, in an order that is reversed every other round, so that none
# always comes first after the clean-up; the program's ratios are taken within a round. Prints
# per count and standard output the medians of wall and CPU time (user + system), the medians
# of the program's ratios to each reference with their range over the rounds, and the peak
# memory.
#
#   bench/whole_run.sh [build-dir] [rounds] [counts...]
set -euo pipefail
# The build directory as given, from the directory the script was started in.
build=$(realpath -m -- "${1:-$(dirname "$0")/../build}")
cd "$(dirname "$0")/.."
rounds=${2:-9}
shift $(( $# >= 2 ? 2 : $# ))
counts=("$@")
((${#counts[@]})) || counts=(1000000 16777215)
bin="$build/quillborrow"
writer="$build/bench/qb_block_writes"
maker="$build/bench/qb_sentence_writes"
[[ -x "$bin" ]] || { echo "no binary at $bin (build first)"; exit 1; }
[[ -x "$writer" ]] || { echo "no reference writer at $writer (build the benchmarks)"; exit 1; }
[[ -x "$maker" ]] || { echo "no reference writer at $maker (build the benchmarks)"; exit 1; }
before=${QB_BENCH_BEFORE:-}
[[ -z $before ]] || before=$(realpath -- "$before")
[[ -z $before || -x $before ]] || { echo "no binary at $before (QB_BENCH_BEFORE)"; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/quillborrow-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
cp -r kamat "$work/"

# One timed run: `measure STDOUT ANSWERS COMMAND...` prints "wall cpu status" of the command,
# started in the work directory with ANSWERS piped to it (or nothing: "-").
measure() {
  python3 - "$work" "$@" <<'EOF'
import os, subprocess, sys, time
work, out, answers, cmd = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
with open(out, "wb") as target:
    start = time.monotonic()
    child = subprocess.Popen(cmd, cwd=work, stdout=target,
                             stdin=subprocess.DEVNULL if answers == "-" else subprocess.PIPE)
    if answers != "-":
        child.stdin.write(answers.encode().decode("unicode_escape").encode())
        child.stdin.close()
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.monotonic() - start
print(f"{wall:.6f} {usage.ru_utime + usage.ru_stime:.6f} {os.waitstatus_to_exitcode(status)}")
EOF
}

# Peak resident memory in KiB of one run of the program (a run of its own: a child of the
# timing script would count the script's memory too).
peak_kib() {
  local count=$1 target=$2
  ( cd "$work" && printf 'out.txt\n%s\n\n' "$count" |
      /usr/bin/time -f '%M' "$bin" > "$target" ) 2>&1 >/dev/null | tail -n 1
}

# Prints one line of the table from the runs in $results ("round name wall cpu" lines) and the
# peak memory in KiB.
summarise() {
  python3 - "$@" <<'EOF'
import statistics, sys
count, mode, path, peak, refs = (sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]),
                                  sys.argv[5].split())
runs = {}
for line in open(path):
    rnd, name, wall, cpu = line.split()
    runs.setdefault(name, {})[int(rnd)] = (float(wall), float(cpu))
prog = runs["program"]
med = lambda xs: statistics.median(xs)
cells = [count, mode,
         f"{med([w for w, _ in prog.values()]):.3f}",
         f"{med([c for _, c in prog.values()]):.3f}"]
def ratio(top, bottom, k):
    ratios = [top[r][k] / bottom[r][k] for r in top if bottom[r][k] > 0]
    return f"{med(ratios):.3f} [{min(ratios):.2f}-{max(ratios):.2f}]"
runs.setdefault("w512s", runs["w512"])  # the same writes without a screen text
runs.setdefault("gen512s", runs["gen512"])
for ref in refs:
    for k in (0, 1):
        cells.append(ratio(prog, runs[ref], k))
for k in (0, 1):
    cells.append(ratio(runs["lim"], runs["w512"], k))
cells.append(f"{peak / 1024:.2f}")
print(" ".join(f"{c:>19}" if 4 <= i < len(cells) - 1 else f"{c:>9}" for i, c in enumerate(cells)))
EOF
}

run_one() {
  local name=$1 round=$2 line
  rm -f "$work/out.txt" "$work/ref" "$work/screen.txt"
  sync
  case $name in
    program) line=$(measure "$target" "out.txt\\n$count\\n\\n" "$bin")
             bytes=$(stat -c %s "$work/out.txt")
             screen_bytes=0
             [[ $target == /dev/null ]] || screen_bytes=$(stat -c %s "$target") ;;
    dd)      line=$(measure /dev/null - dd if=/dev/zero of="$work/ref" bs=512 \
                      count=$(( (bytes + 511) / 512 )) status=none) ;;
    w512)    line=$(measure /dev/null - "$writer" "$work/ref" "$bytes" 512) ;;
    w512s)   line=$(measure /dev/null - "$writer" "$work/ref" "$bytes" 512 \
                      "$work/screen.txt" "$screen_bytes" 262144) ;;
    gen512)  line=$(measure /dev/null - "$maker" "$work/kamat" "$work/ref" "$count") ;;
    gen512s) line=$(measure "$target" - "$maker" --echo "$work/kamat" "$work/ref" "$count") ;;
    before)  line=$(measure "$target" "out.txt\\n$count\\n\\n" "$before") ;;
    w1M)     line=$(measure /dev/null - "$writer" "$work/ref" "$bytes" 1048576) ;;
    lim)     local screen=()
             ((screen_bytes == 0)) || screen=("$work/screen.txt" "$screen_bytes")
             line=$(measure /dev/null - "$writer" --reserve "$work/ref" "$bytes" 1048576 \
                      "${screen[@]}") ;;
  esac
  read -r wall cpu status <<<"$line"
  [[ $status == 0 ]] || { echo "$name ended with status $status"; exit 1; }
  echo "$round $name $wall $cpu" >> "$results"
}

refs=(dd w512 w512s gen512 gen512s w1M lim)
[[ -z $before ]] || refs+=(before)
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)   rounds: $rounds"
header=(count stdout prog_wall prog_cpu)
for ref in "${refs[@]}"; do header+=("/$ref wall" "/$ref cpu"); done
header+=("lim/w512 wall" "lim/w512 cpu" peak_MiB)
for ((i = 0; i < ${#header[@]}; i++)); do
  if ((i < 4 || i == ${#header[@]} - 1)); then printf '%9s ' "${header[i]}"
  else printf '%19s ' "${header[i]}"; fi
done
echo
base_peak=$(peak_kib 10 /dev/null)
results="$work/results"
for count in "${counts[@]}"; do
  # The references take the size of the program's file: a first run finds it (the seed, the
  # time of day, moves it by a few blocks from run to run).
  target=/dev/null
  run_one program 0 && : > "$results"
  for mode in null file; do
    target=/dev/null
    [[ $mode == file ]] && target="$work/screen.txt"
    : > "$results"
    for ((r = 0; r < rounds; r++)); do
      order=(program dd w512 gen512 w1M lim)
      [[ $mode == file ]] && order+=(w512s gen512s)
      [[ -z $before ]] || order+=(before)
      # Every other round the other way round.
      if ((r % 2)); then
        reversed=()
        for ((i = ${#order[@]} - 1; i >= 0; i--)); do reversed+=("${order[i]}"); done
        order=("${reversed[@]}")
      fi
      for name in "${order[@]}"; do run_one "$name" "$r"; done
    done
    summarise "$count" "$mode" "$results" "$(peak_kib "$count" "$target")" "${refs[*]}"
  done
  echo "peak growth over 10 sentences: $(( $(peak_kib "$count" /dev/null) - base_peak )) KiB"
done
