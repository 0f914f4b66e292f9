#!/usr/bin/python3
"""Makes the README's picture of the screen from a real run of the built program.

The program runs in tmux at 80 x 50 in a UTF-8 locale, in a scratch directory with a copy of the
repository's kamat/; the answers are typed (a file name, a count of sentences), and at
the final key wait, the end of the run, the screen is read back from tmux with its colours
(capture-pane -e) and drawn cell by cell in the 16-colour PC palette with DejaVu Sans Mono
(fonts-dejavu-core), which has every code page 437 glyph. Every glyph on the screen is checked
against the font first, so that a missing one is a failure rather than a blank.

  scripts/screenshot.py [--program build-release/installed/bin/quillborrow]
                        [--output docs/screen.png] [--count 12]

Needs tmux, python3-pil, fonts-dejavu-core and fontconfig (scripts/deps.sh --test installs them)
and the built program (scripts/run.sh makes it).
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

from PIL import Image, ImageDraw, ImageFont

COLUMNS, ROWS = 80, 50
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"

# The PC's 16 colours, in its own order (black, blue, green, cyan, red, magenta, brown, grey,
# and the bright eight).
PC_PALETTE = [
    (0x00, 0x00, 0x00), (0x00, 0x00, 0xAA), (0x00, 0xAA, 0x00), (0x00, 0xAA, 0xAA),
    (0xAA, 0x00, 0x00), (0xAA, 0x00, 0xAA), (0xAA, 0x55, 0x00), (0xAA, 0xAA, 0xAA),
    (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF), (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF),
    (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0x55), (0xFF, 0xFF, 0xFF),
]
# An ECMA-48 colour number (0 black, 1 red, 2 green, 3 yellow, 4 blue, 5 magenta, 6 cyan,
# 7 white) as the PC's.
PC_OF_SGR = [0, 4, 2, 6, 1, 5, 3, 7]
DEFAULT_FOREGROUND, DEFAULT_BACKGROUND = 7, 0


def fail(message):
    sys.exit("screenshot: " + message)


class Tmux:
    """A tmux server of its own, so that nobody's sessions are touched."""

    def __init__(self):
        self.socket = "quillborrow-screenshot-%d" % os.getpid()

    def run(self, *arguments, check=True):
        return subprocess.run(["tmux", "-L", self.socket, "-f", "/dev/null", *arguments],
                              check=check, capture_output=True, text=True).stdout

    def screen(self, colours=False):
        return self.run("capture-pane", "-p", "-N", *(["-e"] if colours else []), "-t", "shot")

    def wait_for(self, text, seconds=20):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            try:
                if text in self.screen():
                    return
            except subprocess.CalledProcessError:
                fail("the program ended before the screen showed %r" % text)
            time.sleep(0.05)
        fail("the screen never showed %r:\n%s" % (text, self.screen()))

    def kill(self):
        self.run("kill-server", check=False)


def parse(captured):
    """The cells of a capture-pane -e screen: rows of (character, foreground, background)."""
    cells = []
    sgr = re.compile(r"\x1b\[([0-9;:]*)m")
    for line in captured.split("\n")[:ROWS]:
        row = []
        fg, bg, bold, reverse = DEFAULT_FOREGROUND, DEFAULT_BACKGROUND, False, False
        position = 0
        while position < len(line):
            match = sgr.match(line, position)
            if match:
                codes = [int(c) if c else 0 for c in re.split(r"[;:]", match.group(1))]
                i = 0
                while i < len(codes):
                    c = codes[i]
                    if c == 0:
                        fg, bg, bold, reverse = DEFAULT_FOREGROUND, DEFAULT_BACKGROUND, False, False
                    elif c == 1:
                        bold = True
                    elif c == 22:
                        bold = False
                    elif c == 7:
                        reverse = True
                    elif c == 27:
                        reverse = False
                    elif 30 <= c <= 37:
                        fg = PC_OF_SGR[c - 30]
                    elif 90 <= c <= 97:
                        fg = PC_OF_SGR[c - 90] + 8
                    elif c == 39:
                        fg = DEFAULT_FOREGROUND
                    elif 40 <= c <= 47:
                        bg = PC_OF_SGR[c - 40]
                    elif 100 <= c <= 107:
                        bg = PC_OF_SGR[c - 100] + 8
                    elif c == 49:
                        bg = DEFAULT_BACKGROUND
                    elif c in (38, 48) and i + 2 < len(codes) and codes[i + 1] == 5:
                        n = codes[i + 2]
                        colour = PC_OF_SGR[n % 8] + (8 if 8 <= n < 16 else 0) if n < 16 else 7
                        if c == 38:
                            fg = colour
                        else:
                            bg = colour
                        i += 2
                    i += 1
                position = match.end()
                continue
            if line[position] == "\x1b":
                fail("an escape sequence the picture does not know: %r"
                     % line[position:position + 8])
            foreground = fg + 8 if bold and fg < 8 else fg
            row.append((line[position], bg if reverse else foreground,
                        foreground if reverse else bg))
            position += 1
        row += [(" ", DEFAULT_FOREGROUND, DEFAULT_BACKGROUND)] * (COLUMNS - len(row))
        cells.append(row[:COLUMNS])
    cells += [[(" ", DEFAULT_FOREGROUND, DEFAULT_BACKGROUND)] * COLUMNS] * (ROWS - len(cells))
    return cells


def font_characters(path):
    """The code points the font has, as fontconfig reads them."""
    ranges = subprocess.run(["fc-query", "--format=%{charset}", path], check=True,
                            capture_output=True, text=True).stdout.split()
    points = set()
    for part in ranges:
        first, _, last = part.partition("-")
        points.update(range(int(first, 16), int(last or first, 16) + 1))
    return points


def draw(cells, output, size):
    font = ImageFont.truetype(FONT, size)
    ascent, descent = font.getmetrics()
    width, height = round(font.getlength("M")), ascent + descent
    image = Image.new("RGB", (COLUMNS * width, ROWS * height), PC_PALETTE[0])
    pen = ImageDraw.Draw(image)
    for r, row in enumerate(cells):
        for c, (character, fg, bg) in enumerate(row):
            x, y = c * width, r * height
            pen.rectangle([x, y, x + width - 1, y + height - 1], fill=PC_PALETTE[bg])
            if character != " ":
                pen.text((x, y), character, font=font, fill=PC_PALETTE[fg])
    image.save(output)
    return width, height


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description="The README's picture of the screen.")
    parser.add_argument("--program",
                        default=os.path.join(root, "build-release/installed/bin/quillborrow"))
    parser.add_argument("--output", default=os.path.join(root, "docs/screen.png"))
    parser.add_argument("--count", type=int, default=12, help="sentences to write")
    parser.add_argument("--size", type=int, default=16, help="the font's size in pixels")
    arguments = parser.parse_args()
    program = os.path.abspath(arguments.program)
    if not os.access(program, os.X_OK):
        fail("no program at %s (scripts/run.sh builds it)" % program)
    for tool in ("tmux", "fc-query"):
        if shutil.which(tool) is None:
            fail(tool + " is missing (scripts/deps.sh --test installs it)")

    tmux = Tmux()
    scratch = tempfile.mkdtemp(prefix="quillborrow-screenshot-")
    # The repository's lists in the start-up directory, where every build finds them.
    shutil.copytree(os.path.join(root, "kamat"), os.path.join(scratch, "kamat"))
    try:
        tmux.run("new-session", "-d", "-s", "shot", "-x", str(COLUMNS), "-y", str(ROWS),
                 "-c", scratch, "env", "-u", "NO_COLOR", "LC_ALL=C.UTF-8", "TERM=tmux-256color",
                 program)
        tmux.wait_for("Tiedosto, johon lauseet tallennetaan:")
        tmux.run("send-keys", "-t", "shot", "-l", "lauseet.txt")
        tmux.run("send-keys", "-t", "shot", "Enter")
        tmux.wait_for("Lauseita generoidaan (kpl):")
        tmux.run("send-keys", "-t", "shot", "-l", str(arguments.count))
        tmux.run("send-keys", "-t", "shot", "Enter")
        tmux.wait_for("Paina nappia")
        time.sleep(0.3)  # the last frame
        captured = tmux.screen(colours=True)
        tmux.run("send-keys", "-t", "shot", "Enter")
    finally:
        tmux.kill()
        shutil.rmtree(scratch, ignore_errors=True)

    cells = parse(captured)
    have = font_characters(FONT)
    lacking = sorted({ch for row in cells for ch, _, _ in row if ord(ch) not in have})
    if lacking:
        fail("the font lacks %s" % ", ".join("U+%04X" % ord(ch) for ch in lacking))
    width, height = draw(cells, arguments.output, arguments.size)
    print("screenshot: %s, %d x %d cells of %d x %d pixels" %
          (arguments.output, COLUMNS, ROWS, width, height))


if __name__ == "__main__":
    main()
