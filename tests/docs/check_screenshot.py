#!/usr/bin/python3
"""The README's picture as scripts/screenshot.py makes it, from a real run of a built program:
80 x 50 cells, and the colours of the screen where they must be, in the PC's palette (the title
bar red to its last column, the prompts light green, the sentences light cyan, the rows below
the end black).

  tests/docs/check_screenshot.py <program>
"""

import os
import re
import subprocess
import sys
import tempfile

from PIL import Image

RED, LIGHT_GREEN = (0xAA, 0, 0), (0x55, 0xFF, 0x55)
LIGHT_CYAN, BLACK = (0x55, 0xFF, 0xFF), (0, 0, 0)


def main():
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../scripts/screenshot.py")
    with tempfile.TemporaryDirectory() as scratch:
        output = os.path.join(scratch, "screen.png")
        made = subprocess.run([script, "--program", sys.argv[1], "--output", output,
                               "--count", "3"],
                              capture_output=True, text=True)
        if made.returncode != 0:
            sys.exit("check_screenshot: " + made.stdout + made.stderr)
        cell = re.search(r"cells of (\d+) x (\d+) pixels", made.stdout)
        width, height = int(cell.group(1)), int(cell.group(2))
        image = Image.open(output).convert("RGB")
        faults = []
        if image.size != (80 * width, 50 * height):
            faults.append("the picture is %d x %d pixels" % image.size)

        def colours(row, columns=range(80)):
            """Every colour in the cells of a row."""
            seen = set()
            for column in columns:
                for y in range(row * height, (row + 1) * height):
                    for x in range(column * width, (column + 1) * width):
                        seen.add(image.getpixel((x, y)))
            return seen

        def expect(what, row, colour, columns=range(80)):
            if colour not in colours(row, columns):
                faults.append("%s (row %d) shows no %s" % (what, row, colour))

        expect("the title bar's last cell", 0, RED, [79])
        expect("the file's question", 16, LIGHT_GREEN)
        expect("the first sentence", 24, LIGHT_CYAN)
        if colours(49) != {BLACK}:
            faults.append("the last row is not blank")
        if faults:
            sys.exit("check_screenshot: " + "; ".join(faults))
        print("check_screenshot: " + made.stdout.strip())


if __name__ == "__main__":
    main()
