#!/usr/bin/env python3
"""Runs a command with a pseudo-terminal of its own (80 x 50) as its standard input and
controlling terminal, nothing ever typed at it; standard output and error stay as they are.
Exits with the command's status. Wine gives a console program started so a console."""
import fcntl
import os
import struct
import sys
import termios

master, slave = os.openpty()
fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 50, 80, 0, 0))
pid = os.fork()
if pid == 0:
    os.close(master)
    os.setsid()
    fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
    os.dup2(slave, 0)
    os.close(slave)
    os.execvp(sys.argv[1], sys.argv[1:])
os.close(slave)
# What the console host draws on the terminal is read and dropped, so that it never blocks.
while True:
    try:
        if not os.read(master, 65536):
            break
    except OSError:
        break
_, status = os.waitpid(pid, 0)
sys.exit(os.waitstatus_to_exitcode(status))
