#!/usr/bin/env python3
"""The README and the documents it leads to, as a reader finds them: the first example of the
batch mode early in the README (within its first 80 lines), and every relative link of the
README and of docs/*.md leading to a file that exists and, with a #part, to a heading of it.

    tests/docs/check_readme.py [SOURCE_DIR]
"""

import re
import sys
import unicodedata
from pathlib import Path

FIRST_BATCH_EXAMPLE_BY = 80

LINK = re.compile(r"\[[^\]]*\]\(([^)\s]+)\)")


def slug(heading):
    """The anchor a Markdown renderer gives a heading: lower case, punctuation dropped, blanks
    as hyphens."""
    text = heading.strip().lower()
    kept = []
    for ch in text:
        if ch in " -_" or unicodedata.category(ch)[0] in "LN":
            kept.append(ch)
    return "".join(kept).replace(" ", "-")


def anchors(path):
    found = set()
    seen = {}
    in_code = False
    for line in path.read_text(encoding="utf-8").splitlines():
        if line.startswith("```"):
            in_code = not in_code
            continue
        match = re.match(r"#{1,6} (.*)", line)
        if in_code or not match:
            continue
        base = slug(match.group(1))
        count = seen.get(base, 0)
        seen[base] = count + 1
        found.add(base if count == 0 else f"{base}-{count}")
    return found


def broken_links(document, root):
    problems = []
    text = document.read_text(encoding="utf-8")
    # Code spans and indented code are no links.
    text = re.sub(r"`[^`]*`", "", text)
    for number, line in enumerate(text.splitlines(), 1):
        if line.startswith("    "):
            continue
        for target in LINK.findall(line):
            if re.match(r"[a-z]+:", target):
                continue
            name, _, part = target.partition("#")
            path = (document.parent / name).resolve() if name else document
            where = f"{document.relative_to(root)}:{number}: {target}"
            if not path.exists():
                problems.append(f"{where}: no such file")
            elif part and path.suffix == ".md" and part not in anchors(path):
                problems.append(f"{where}: no heading '{part}' in {path.name}")
    return problems


def first_batch_example(readme):
    """The line number of the README's first indented example that runs the batch mode."""
    for number, line in enumerate(readme.read_text(encoding="utf-8").splitlines(), 1):
        if re.match(r"    (quillborrow|scripts/run\.sh) .*(-n ?[0-9]|--count)", line):
            return number
    return None


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).parents[2]).resolve()
    readme = root / "README.md"
    problems = []
    line = first_batch_example(readme)
    if line is None:
        problems.append("README.md: no example of the batch mode")
    elif line > FIRST_BATCH_EXAMPLE_BY:
        problems.append(f"README.md:{line}: the first batch example comes after line "
                        f"{FIRST_BATCH_EXAMPLE_BY}")
    for document in [readme, *sorted((root / "docs").glob("*.md"))]:
        problems += broken_links(document, root)
    for problem in problems:
        print(f"check_readme: {problem}", file=sys.stderr)
    if problems:
        return 1
    print(f"check_readme: the first batch example at line {line}; every link leads somewhere")
    return 0


if __name__ == "__main__":
    sys.exit(main())
