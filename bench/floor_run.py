#!/usr/bin/env python3
"""The program against the copy floor: each goal's programs side by side in one run.

On the shipped word lists, in a work directory of the system's temporary file system, each
group runs its programs once a round, in an order reversed every other round, after removing
what the last run wrote and a sync; the ratios are taken within a round. The runs are pinned to
the processors of --cpus (the bench's own process is, and its children inherit it).

  batch      quillborrow -n COUNT --seed 1 -o out.txt  beside  cat copying a file of its size
             (the program's own, in the page cache) to a new file in the same directory; with
             --before BINARY also that program
  one-core   the same pinned to the first processor of --cpus alone
  null       the dialogue (answers piped in) with standard output on /dev/null  beside  the
             batch mode's -o of the same count
  file       the dialogue with standard output to a file  beside  cat copying both files (the
             dialogue's file and its screen text) one after the other; and the dialogue with
             standard output to a pipe read by cat
  node       at --node-count, the Node build's dialogue (build-web/node) beside the native
             program's, both with standard output to a file
  start      quillborrow -n 1 > /dev/null  beside  cat /dev/null (and --before), --starts of
             each a round, each started by posix_spawn from a small program
             (build/bench/qb_start_times)
  overlap    lines made into 256 KiB blocks and written to a new file, as many bytes as the
             batch's file, as they fill, on a writer thread, on a writer thread held on a
             processor of its own, and by asynchronous writes (io_uring)
             (build/bench/qb_overlap_writes)  beside  cat copying the batch's file
  splice     a GiB in 512 KiB blocks into a pipe read by cat: by write, by vmsplice of two
             blocks used in turn, and by vmsplice of fresh pages (build/bench/qb_pipe_splice);
             then what a reader sees of a block changed after vmsplice handed it over

Prints, per group, the median wall time of each program with its range, its median user and
system time, the ratios as their median with the range, and the load average before and
after; and the share of the pinned processors that other processes kept busy meanwhile.

  bench/floor_run.py [--build DIR] [--before BINARY] [--rounds N] [--cpus LIST]
                     [--count N] [--node-count N] [--starts N] [--nice N] [GROUP...]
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

GROUPS = ["batch", "one-core", "null", "file", "node", "start", "overlap", "splice"]
ENVIRONMENT = dict(os.environ, LC_ALL="C.UTF-8")


def load():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def cpu_ticks(cpus):
    """(busy, total) jiffies of the processors `cpus`, from /proc/stat."""
    busy = total = 0
    with open("/proc/stat") as f:
        for line in f:
            name, *fields = line.split()
            if not name.startswith("cpu") or name == "cpu" or int(name[3:]) not in cpus:
                continue
            values = [int(v) for v in fields[:8]]
            total += sum(values)
            busy += sum(values) - values[3] - values[4]
    return busy, total


def spread(values, digits=3):
    return (f"{statistics.median(values):.{digits}f} "
            f"({min(values):.{digits}f}-{max(values):.{digits}f})")


class Run:
    """One program run: argv, with standard input and output as named (paths or None)."""

    def __init__(self, argv, stdin=None, stdout=None, pipe_to_cat=False, then=None):
        self.argv, self.stdin, self.stdout = argv, stdin, stdout
        self.pipe_to_cat, self.then = pipe_to_cat, then

    def __call__(self, cwd):
        """(wall, user, system) of the run (and of `then`, run after it, added)."""
        stdin = open(os.path.join(cwd, self.stdin), "rb") if self.stdin else subprocess.DEVNULL
        stdout = (open(os.path.join(cwd, self.stdout), "wb") if self.stdout
                  else subprocess.DEVNULL)
        try:
            start = time.perf_counter()
            if self.pipe_to_cat:
                reader = subprocess.Popen(["cat"], stdin=subprocess.PIPE,
                                          stdout=subprocess.DEVNULL, cwd=cwd)
                child = subprocess.Popen(self.argv, stdin=stdin, stdout=reader.stdin,
                                         cwd=cwd, env=ENVIRONMENT)
                reader.stdin.close()
                _, status, usage = os.wait4(child.pid, 0)
                _, _, reader_usage = os.wait4(reader.pid, 0)
                child.returncode = reader.returncode = 0
            else:
                child = subprocess.Popen(self.argv, stdin=stdin, stdout=stdout, cwd=cwd,
                                         env=ENVIRONMENT)
                _, status, usage = os.wait4(child.pid, 0)
                child.returncode = 0
                reader_usage = None
            wall = time.perf_counter() - start
        finally:
            for f in (stdin, stdout):
                if f is not subprocess.DEVNULL:
                    f.close()
        if os.waitstatus_to_exitcode(status) != 0:
            sys.exit(f"{self.argv} ended with status {os.waitstatus_to_exitcode(status)}")
        user, system = usage.ru_utime, usage.ru_stime
        if reader_usage is not None:
            user += reader_usage.ru_utime
            system += reader_usage.ru_stime
        if self.then is not None:
            more = self.then(cwd)
            wall, user, system = wall + more[0], user + more[1], system + more[2]
        return wall, user, system


def clean(work):
    for name in ("out.txt", "copy.txt", "copy2.txt", "screen.txt", "lauseet.txt"):
        path = os.path.join(work, name)
        if os.path.exists(path):
            os.remove(path)
    os.sync()


def rounds_of(cases, rounds, work, cpus, ratios, title):
    """Runs `cases` (name: Run) `rounds` times, interleaved; prints their times and ratios."""
    runs = {name: [] for name in cases}
    order = list(cases)
    before_load = load()
    busy0 = cpu_ticks(cpus)
    children0 = resource.getrusage(resource.RUSAGE_CHILDREN)
    for r in range(rounds):
        for name in order if r % 2 == 0 else reversed(order):
            clean(work)
            runs[name].append(cases[name](work))
    busy1 = cpu_ticks(cpus)
    children1 = resource.getrusage(resource.RUSAGE_CHILDREN)
    own = (children1.ru_utime - children0.ru_utime) + (children1.ru_stime - children0.ru_stime)
    ticks = os.sysconf("SC_CLK_TCK")
    total = (busy1[1] - busy0[1]) / ticks
    others = max(0.0, (busy1[0] - busy0[0]) / ticks - own)
    print(f"\n{title}   load {before_load} -> {load()}, the pinned processors "
          f"{100 * others / total if total else 0:.0f} % busy with other work")
    print(f"  {'run':16} {'wall ms':>24} {'user s':>8} {'system s':>9}")
    for name, values in runs.items():
        wall = [1000 * w for w, _, _ in values]
        print(f"  {name:16} {spread(wall, 2):>24} "
              f"{statistics.median(u for _, u, _ in values):8.3f} "
              f"{statistics.median(s for _, _, s in values):9.3f}")
    for top, bottom in ratios:
        values = [t[0] / b[0] for t, b in zip(runs[top], runs[bottom])]
        print(f"  {top + ' / ' + bottom:34} {spread(values, 2)}")
    return runs


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser.add_argument("--build", default=os.path.join(root, "build"))
    parser.add_argument("--before", default=None, help="a program to run beside it (batch)")
    parser.add_argument("--rounds", type=int, default=9)
    parser.add_argument("--cpus", default="4,5")
    parser.add_argument("--count", type=int, default=16777215)
    parser.add_argument("--node-count", type=int, default=1000000)
    parser.add_argument("--node",
                        default=os.path.join(root, "build-web", "node", "quillborrow.js"))
    parser.add_argument("--starts", type=int, default=50)
    parser.add_argument("--nice", type=int, default=0,
                        help="run at this niceness (negative, as root: ahead of the machine's "
                             "other work, which a busy shared machine otherwise interleaves)")
    parser.add_argument("groups", nargs="*", default=GROUPS)
    args = parser.parse_args()
    for group in args.groups:
        if group not in GROUPS:
            sys.exit(f"no group {group!r} (the groups: {' '.join(GROUPS)})")
    program = os.path.join(os.path.abspath(args.build), "quillborrow")
    if not os.access(program, os.X_OK):
        sys.exit(f"no program at {program} (build first)")
    cpus = {int(c) for c in args.cpus.split(",")}
    os.sched_setaffinity(0, cpus)
    if args.nice:
        os.nice(args.nice)

    work = tempfile.mkdtemp(prefix="quillborrow-floor-", dir=os.environ.get("TMPDIR", "/tmp"))
    try:
        shutil.copytree(os.path.join(root, "kamat"), os.path.join(work, "kamat"))
        count = args.count
        with open(os.path.join(work, "answers.txt"), "w") as f:
            f.write(f"lauseet.txt\n{count}\n\n")
        with open(os.path.join(work, "node-answers.txt"), "w") as f:
            f.write(f"lauseet.txt\n{args.node_count}\n\n")
        print(f"{program}, {args.rounds} rounds, processors {sorted(cpus)}, "
              f"{os.cpu_count()} on the machine, niceness {os.nice(0)}, load {load()}")
        batch = Run([program, "-n", str(count), "--seed", "1", "-o", "out.txt"])
        # The references' sources: the program's own files, of their sizes.
        batch(work)
        shutil.copyfile(os.path.join(work, "out.txt"), os.path.join(work, "source.txt"))
        dialogue_file = Run([program], stdin="answers.txt", stdout="screen.txt")
        dialogue_file(work)
        shutil.copyfile(os.path.join(work, "lauseet.txt"), os.path.join(work, "dialogue.txt"))
        shutil.copyfile(os.path.join(work, "screen.txt"), os.path.join(work, "shown.txt"))
        cat = Run(["cat", "source.txt"], stdout="copy.txt")

        if "batch" in args.groups:
            cases = {"-o": batch, "cat": cat}
            ratios = [("-o", "cat")]
            if args.before:
                cases["before -o"] = Run([args.before, "-n", str(count), "--seed", "1", "-o",
                                          "out.txt"])
                ratios += [("before -o", "cat"), ("-o", "before -o")]
            rounds_of(cases, args.rounds, work, cpus, ratios,
                      f"batch -o, {count:,} sentences, on {len(cpus)} processors")
        if "one-core" in args.groups:
            one = {min(cpus)}
            os.sched_setaffinity(0, one)
            cases = {"-o": batch, "cat": cat}
            ratios = [("-o", "cat")]
            if args.before:
                cases["before -o"] = Run([args.before, "-n", str(count), "--seed", "1", "-o",
                                          "out.txt"])
                ratios += [("before -o", "cat"), ("-o", "before -o")]
            rounds_of(cases, args.rounds, work, one, ratios,
                      f"batch -o, {count:,} sentences, on one processor")
            os.sched_setaffinity(0, cpus)
        if "null" in args.groups:
            cases = {"dialogue null": Run([program], stdin="answers.txt"), "-o": batch}
            rounds_of(cases, args.rounds, work, cpus, [("dialogue null", "-o")],
                      f"the dialogue with standard output on /dev/null, {count:,} sentences")
        if "file" in args.groups:
            both = Run(["cat", "dialogue.txt"], stdout="copy.txt",
                       then=Run(["cat", "shown.txt"], stdout="copy2.txt"))
            cases = {"dialogue file": dialogue_file, "cat both": both,
                     "dialogue | cat": Run([program], stdin="answers.txt", pipe_to_cat=True)}
            rounds_of(cases, args.rounds, work, cpus,
                      [("dialogue file", "cat both"), ("dialogue | cat", "cat both")],
                      f"the dialogue with standard output to a file, {count:,} sentences")
        if "node" in args.groups:
            if not os.path.exists(args.node):
                sys.exit(f"no Node build at {args.node} (scripts/web.sh)")
            cases = {"node": Run(["node", args.node], stdin="node-answers.txt",
                                 stdout="screen.txt"),
                     "native": Run([program], stdin="node-answers.txt", stdout="screen.txt")}
            rounds_of(cases, args.rounds, work, cpus, [("node", "native")],
                      f"the Node build beside the native program, {args.node_count:,} "
                      f"sentences, standard output to a file")
        if "start" in args.groups:
            starter = os.path.join(os.path.abspath(args.build), "bench", "qb_start_times")
            if not os.access(starter, os.X_OK):
                sys.exit(f"no {starter} (build the preset test)")

            class Starts:
                """--starts runs of a program by posix_spawn: the median of one run."""

                def __init__(self, argv):
                    self.argv = argv

                def __call__(self, cwd):
                    out = subprocess.run([starter, str(args.starts), *self.argv], cwd=cwd,
                                         capture_output=True, text=True, check=True).stdout
                    wall, _, user, system = (float(v) / 1e6 for v in out.split())
                    return wall, user, system
            cases = {"-n 1": Starts([program, "-n", "1"]),
                     "cat /dev/null": Starts(["cat", "/dev/null"])}
            ratios = [("-n 1", "cat /dev/null")]
            if args.before:
                cases["before -n 1"] = Starts([args.before, "-n", "1"])
                ratios.append(("before -n 1", "cat /dev/null"))
            rounds_of(cases, args.rounds, work, cpus, ratios,
                      f"the start: the median of {args.starts} starts a round (posix_spawn)")
        if "overlap" in args.groups:
            tool = os.path.join(os.path.abspath(args.build), "bench", "qb_overlap_writes")
            if not os.access(tool, os.X_OK):
                sys.exit(f"no {tool} (build the preset test)")
            size = str(os.path.getsize(os.path.join(work, "source.txt")))
            modes = ("inline", "thread", "thread-apart", "uring")
            cases = {mode: Run([tool, mode, size, "out.txt"]) for mode in modes}
            cases["cat"] = cat
            rounds_of(cases, args.rounds, work, cpus,
                      [(mode, "cat") for mode in modes] +
                      [(mode, "inline") for mode in modes[1:]],
                      f"blocks made and written beside the making of the next, {size} bytes")
        if "splice" in args.groups:
            tool = os.path.join(os.path.abspath(args.build), "bench", "qb_pipe_splice")
            if not os.access(tool, os.X_OK):
                sys.exit(f"no {tool} (build the preset test)")
            cases = {mode: Run([tool, mode, str(1 << 30)], pipe_to_cat=True)
                     for mode in ("write", "vmsplice", "fresh")}
            rounds_of(cases, args.rounds, work, cpus,
                      [("vmsplice", "write"), ("fresh", "write")],
                      "a GiB into a pipe read by cat, 512 KiB blocks")
            print(subprocess.run([tool, "check"], capture_output=True, text=True).stdout,
                  end="")
        print(f"\nload after: {load()}")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
