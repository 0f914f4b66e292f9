#!/usr/bin/env python3
"""The batch mode beside what a script would otherwise use, side by side in one run.

On the shipped word lists, at each count (1,000,000 and 16,777,215 unless named):

  prog-null   quillborrow -n COUNT > /dev/null
  pipe-null   paste -d ' ' <(shuf -r -n COUNT kuka) ... <(shuf -r -n COUNT missa) > /dev/null,
              one shuf a list (the lists in UTF-8 with LF line ends, made once): the same kind
              of lines
  prog-cat    quillborrow -n COUNT | cat > /dev/null
  pipe-cat    the pipeline | cat > /dev/null
  prog-file   quillborrow -n COUNT -o out.txt, a regular file in the work directory
  cat-file    cat copying a file of the program's file's size (the program's own file, in the
              page cache) to a new file in the same directory

A round runs each once, in an order reversed every other round, after removing what the
last run wrote and a sync. With --cpu N, prog-file and cat-file (one process each) run pinned
to that processor (taskset), which takes the scheduler's moves out of their pairing on a shared
machine. Prints per count the medians of wall time and of CPU time (user and
system, the children of the run's shell together), the ratios taken within each round as the
median with their range, and the program's peak memory (/usr/bin/time) with standard output to
/dev/null, to a pipe and with -o. The load average is printed before and after.

  bench/batch_run.py [--build DIR] [--rounds N] [--cpu N] [COUNT...]
"""
import argparse
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

LISTS = ["kuka", "tekee", "kohde", "milloin", "missa"]
# Every run in a UTF-8 locale: the program's text is UTF-8, as the pipeline's lists are.
ENVIRONMENT = dict(os.environ, LC_ALL="C.UTF-8")


def load():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def timed(command, cwd):
    """Runs `command` in bash; returns (wall, user, system) of the run and its children."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    status = subprocess.run(["bash", "-c", command], cwd=cwd, stdin=subprocess.DEVNULL,
                            env=ENVIRONMENT).returncode
    wall = time.monotonic() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if status != 0:
        sys.exit(f"{command!r} ended with status {status}")
    return wall, after.ru_utime - before.ru_utime, after.ru_stime - before.ru_stime


def peak_kib(command, cwd):
    result = subprocess.run(["bash", "-c", f"/usr/bin/time -f '%M' -o peak.txt {command}"],
                            cwd=cwd, stdin=subprocess.DEVNULL, env=ENVIRONMENT)
    if result.returncode != 0:
        sys.exit(f"{command!r} ended with status {result.returncode}")
    with open(os.path.join(cwd, "peak.txt")) as f:
        return int(f.read().split()[-1])


def spread(values):
    return f"{statistics.median(values):.3f} ({min(values):.3f}-{max(values):.3f})"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser.add_argument("--build", default=os.path.join(root, "build"))
    parser.add_argument("--rounds", type=int, default=9)
    parser.add_argument("--cpu", type=int, default=None)
    parser.add_argument("counts", nargs="*", type=int, default=[1000000, 16777215])
    args = parser.parse_args()
    program = os.path.join(os.path.abspath(args.build), "quillborrow")
    if not os.access(program, os.X_OK):
        sys.exit(f"no program at {program} (build first)")

    work = tempfile.mkdtemp(prefix="quillborrow-batch-", dir=os.environ.get("TMPDIR", "/tmp"))
    try:
        shutil.copytree(os.path.join(root, "kamat"), os.path.join(work, "kamat"))
        for name in LISTS:
            with open(os.path.join(root, "kamat", name + ".dat"), "rb") as f:
                text = f.read().decode("cp437").replace("\r\n", "\n")
            with open(os.path.join(work, name + ".txt"), "w", encoding="utf-8") as f:
                f.write(text)
        pinned = "" if args.cpu is None else f"   -o and cat on processor {args.cpu}"
        print(f"load before: {load()}   rounds: {args.rounds}   {program}{pinned}")
        for count in args.counts:
            shufs = " ".join(f"<(shuf -r -n {count} {name}.txt)" for name in LISTS)
            prog = f"{program} -n {count}"
            pin = "" if args.cpu is None else f"taskset -c {args.cpu} "
            cases = {
                "prog-null": f"exec {prog} > /dev/null",
                "pipe-null": f"paste -d ' ' {shufs} > /dev/null",
                "prog-cat": f"{prog} | cat > /dev/null",
                "pipe-cat": f"paste -d ' ' {shufs} | cat > /dev/null",
                "prog-file": f"exec {pin}{prog} -o out.txt",
                "cat-file": f"exec {pin}cat source.txt > copy.txt",
            }
            # The file cat copies: the program's own, of its size.
            timed(cases["prog-file"], work)
            shutil.copyfile(os.path.join(work, "out.txt"), os.path.join(work, "source.txt"))
            size = os.path.getsize(os.path.join(work, "source.txt"))
            runs = {name: [] for name in cases}
            order = list(cases)
            for r in range(args.rounds):
                for name in order if r % 2 == 0 else reversed(order):
                    for leftover in ("out.txt", "copy.txt"):
                        path = os.path.join(work, leftover)
                        if os.path.exists(path):
                            os.remove(path)
                    os.sync()
                    runs[name].append(timed(cases[name], work))
            wall = {name: [w for w, _, _ in runs[name]] for name in runs}
            print(f"\n{count:,} sentences ({size / 2**20:.0f} MiB file), load {load()}")
            print(f"  {'run':10} {'wall s':>18} {'user s':>8} {'system s':>9}")
            for name, values in runs.items():
                print(f"  {name:10} {spread(wall[name]):>18} "
                      f"{statistics.median(u for _, u, _ in values):8.3f} "
                      f"{statistics.median(s for _, _, s in values):9.3f}")
            ratios = [("pipe-null / prog-null", "pipe-null", "prog-null"),
                      ("pipe-cat / prog-cat", "pipe-cat", "prog-cat"),
                      ("prog-file / cat-file", "prog-file", "cat-file")]
            for label, top, bottom in ratios:
                values = [t / b for t, b in zip(wall[top], wall[bottom])]
                print(f"  {label:22} {spread(values)}")
            peaks = [peak_kib(f"{prog} > /dev/null", work),
                     peak_kib(f"{prog} | cat > /dev/null", work),
                     peak_kib(f"{prog} -o out.txt", work),
                     peak_kib(f"{program} -n 10 > /dev/null", work)]
            print(f"  peak memory MiB: /dev/null {peaks[0] / 1024:.2f}, "
                  f"pipe {peaks[1] / 1024:.2f}, "
                  f"-o {peaks[2] / 1024:.2f} (10 sentences: {peaks[3] / 1024:.2f})")
        print(f"\nload after: {load()}")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
