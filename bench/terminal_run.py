#!/usr/bin/env python3
"""The whole program at a terminal against the same run with standard output redirected.

Runs the built program in a pseudo-terminal (80 x 50) whose reader drains it as fast as it
can, typing the answers (an output file name, the sentence count, a key at the end) each
time the screen has been quiet for a moment; then runs it with standard output going to
/dev/null and the answers on standard input. Prints both times, the bytes the terminal
received and, with --frames, the frames (write calls on the terminal, counted in a third run
under strace, with that run's own frame rate).

    bench/terminal_run.py [--count 1000000] [--dir DIR_WITH_KAMAT] [--frames] [--bell] [BINARY]

With --bell every entry of kuka.dat ends in a BEL byte, so that every sentence shown rings the
bell: the terminal should still get at most one bell a frame.

The bound the terminal should keep: the terminal run at most 1.5 times the redirected one,
at most about 60 frames a second, each at most one full repaint.
"""
import argparse
import fcntl
import os
import pty
import re
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import termios
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def answers(count):
    return [b"lauseet.txt\r", str(count).encode() + b"\r", b" "]


def run_at_terminal(binary, workdir, count, prefix=()):
    pid, master = pty.fork()
    if pid == 0:
        os.chdir(workdir)
        os.execvp(prefix[0] if prefix else binary, list(prefix) + [binary])
    fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", 50, 80, 0, 0))
    start = time.monotonic()
    received = 0
    bells = 0
    typing = 0.0  # time spent waiting to type, not counted
    pending = answers(count)
    quiet_since = time.monotonic()
    tail = b""
    while True:
        ready, _, _ = select.select([master], [], [], 0.05)
        if ready:
            try:
                data = os.read(master, 1 << 16)
            except OSError:
                break
            if not data:
                break
            received += len(data)
            bells += data.count(b"\a")
            quiet_since = time.monotonic()
            # Answer the cursor position request of the end as a terminal does.
            if b"\x1b[6n" in tail[-3:] + data:
                os.write(master, b"\x1b[50;1R")
            tail = data[-3:]
        elif pending and time.monotonic() - quiet_since > 0.3:
            typing += time.monotonic() - quiet_since
            os.write(master, pending.pop(0))
            quiet_since = time.monotonic()
    _, status = os.waitpid(pid, 0)
    os.close(master)
    return time.monotonic() - start - typing, received, status, bells


def run_redirected(binary, workdir, count):
    typed = b"".join(a.replace(b"\r", b"\r\n") for a in answers(count))
    start = time.monotonic()
    with open(os.devnull, "wb") as null:
        subprocess.run([binary], cwd=workdir, input=typed, stdout=null, check=False)
    return time.monotonic() - start


def count_frames(binary, workdir, count):
    if shutil.which("strace") is None:
        return None
    log = os.path.join(workdir, "strace.log")
    traced, received, _, _ = run_at_terminal(
        binary, workdir, count, ("strace", "-f", "-qq", "-e", "trace=write", "-o", log))
    frames = 0
    with open(log, errors="replace") as f:
        for line in f:
            # The terminal's own descriptor; the output file's writes are text without escapes.
            m = re.search(r'write\((\d+), "(.*)', line)
            if m and int(m.group(1)) > 2 and "\\33" in m.group(2):
                frames += 1
    return frames, traced, received


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary", nargs="?", default=os.path.join(ROOT, "build", "quillborrow"))
    parser.add_argument("--count", type=int, default=1000000)
    parser.add_argument("--dir", default=ROOT, help="a directory with kamat/ in it")
    parser.add_argument("--frames", action="store_true")
    parser.add_argument("--bell", action="store_true", help="a BEL in every kuka.dat entry")
    args = parser.parse_args()
    # The program runs in a directory of its own: a path relative to here must not be taken
    # from there.
    if not os.path.isfile(args.binary):
        print("no binary at %s (build first)" % args.binary)
        return 1
    args.binary = os.path.abspath(args.binary)
    if not os.path.isdir(os.path.join(args.dir, "kamat")):
        print("no kamat/ in %s: the program cannot generate sentences there" % args.dir)
    workdir = tempfile.mkdtemp(prefix="quillborrow-bench-")
    try:
        if os.path.isdir(os.path.join(args.dir, "kamat")):
            shutil.copytree(os.path.join(args.dir, "kamat"), os.path.join(workdir, "kamat"))
        if args.bell:
            kuka = os.path.join(workdir, "kamat", "kuka.dat")
            with open(kuka, "rb") as f:
                lines = f.read().split(b"\r\n")
            with open(kuka, "wb") as f:
                f.write(b"\r\n".join(line + b"\a" if line else line for line in lines))
        terminal, received, status, bells = run_at_terminal(args.binary, workdir, args.count)
        redirected = run_redirected(args.binary, workdir, args.count)
        print("sentences        %d" % args.count)
        print("at a terminal    %.3f s, %d bytes received, %d bells, exit status %d"
              % (terminal, received, bells, os.waitstatus_to_exitcode(status)))
        print("redirected       %.3f s" % redirected)
        print("ratio            %.2f (bound 1.5; the pauses before typing are not counted)"
              % (terminal / redirected if redirected > 0 else float("inf")))
        if args.frames:
            counted = count_frames(args.binary, workdir, args.count)
            if counted is None:
                print("frames           (strace is not installed)")
            else:
                # Frames are paced by the clock, so the rate is that of the traced run itself
                # (tracing slows the run, not the pace).
                frames, traced, traced_bytes = counted
                print("frames           %d in the traced run of %.2f s (%.0f a second), "
                      "%.0f bytes each"
                      % (frames, traced, frames / traced, traced_bytes / max(frames, 1)))
    finally:
        shutil.rmtree(workdir, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
