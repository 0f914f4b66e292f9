#!/usr/bin/env python3
"""Checks the word lists in kamat/ (or writes them from UTF-8 sources, then checks).

    scripts/check_kamat.py                 check kamat/*.dat
    scripts/check_kamat.py --from DIR      write kamat/<list>.dat from DIR/<list>.txt
                                           (UTF-8, one entry a line), then check
    scripts/check_kamat.py --show kuka     print one list, decoded, to standard output
    scripts/check_kamat.py --sample 5      print five random sentences
    scripts/check_kamat.py --self-test     check the checks on small broken lists

Every list must be code page 437 text, one entry a line, each line (the last too) ended by
CR LF, with 200 to 601 entries, no duplicates, no empty line, no blank at either end of an
entry, and no comma, double quote, TAB, control byte or 0x1A anywhere: the program cuts items
at commas and quotes, so an entry must be a plain line to come back whole.
Exit code 0 when every list passes, 1 otherwise.
"""

import argparse
import random
import sys
from pathlib import Path

LISTS = ("kuka", "tekee", "kohde", "milloin", "missa")
MIN_ENTRIES, MAX_ENTRIES = 200, 601
# Longest entry we accept: five of them joined must stay readable on an 80-column screen.
MAX_ENTRY_BYTES = 40

# Code page 437 letters a Finnish list may need; any other byte of 128 and above is refused.
CP437_LETTERS = {
    0x84: "ä", 0x94: "ö", 0x8E: "Ä", 0x99: "Ö", 0x86: "å", 0x8F: "Å",
    0x82: "é", 0x90: "É", 0x81: "ü", 0x9A: "Ü",
}
for _byte, _char in CP437_LETTERS.items():
    assert bytes([_byte]).decode("cp437") == _char

ROOT = Path(__file__).resolve().parent.parent
KAMAT = ROOT / "kamat"


def utf8_sequences(data: bytes):
    """Yields the offsets of byte runs that are valid multi-byte UTF-8 characters."""
    i = 0
    while i < len(data):
        lead = data[i]
        length = (2 if 0xC2 <= lead <= 0xDF else 3 if 0xE0 <= lead <= 0xEF
                  else 4 if 0xF0 <= lead <= 0xF4 else 0)
        if length and i + length <= len(data):
            try:
                data[i:i + length].decode("utf-8")
            except UnicodeDecodeError:
                pass
            else:
                yield i
                i += length
                continue
        i += 1


def check_list(name: str, data: bytes) -> list:
    """Returns the faults of one list file's bytes (an empty list when it passes)."""
    faults = []
    where = f"kamat/{name}.dat"

    for offset in utf8_sequences(data):
        faults.append(
            f"{where}: UTF-8 sequence {data[offset:offset + 2].hex(' ')} at byte {offset}")
    if data.decode("cp437").encode("cp437") != data:
        faults.append(f"{where}: does not round-trip through code page 437")
    if not data.endswith(b"\r\n"):
        faults.append(f"{where}: the last line is not ended by CR LF")

    lines = data.split(b"\r\n")
    if lines and lines[-1] == b"":
        lines.pop()
    seen = {}
    for number, line in enumerate(lines, start=1):
        at = f"{where}:{number}"
        for byte in sorted(set(line)):
            if byte == 0x0D or byte == 0x0A:
                faults.append(f"{at}: a CR or LF that is not part of a CR LF")
            elif byte == 0x1A:
                faults.append(f"{at}: an end-of-file byte 0x1A")
            elif byte == 0x2C or byte == 0x22:
                faults.append(f"{at}: a {'comma' if byte == 0x2C else 'double quote'}")
            elif byte < 0x20 or byte == 0x7F:
                faults.append(f"{at}: a control byte 0x{byte:02X}")
            elif byte >= 0x80 and byte not in CP437_LETTERS:
                faults.append(f"{at}: byte 0x{byte:02X} is not a code page 437 letter of the lists")
        if not line:
            faults.append(f"{at}: an empty line")
            continue
        if line != line.strip(b" \t"):
            faults.append(f"{at}: a blank at the start or end of the entry")
        if b"  " in line:
            faults.append(f"{at}: two blanks in a row")
        if len(line) > MAX_ENTRY_BYTES:
            faults.append(f"{at}: {len(line)} bytes, more than {MAX_ENTRY_BYTES}")
        first = line.decode("cp437")[0]
        if name == "kuka" and not first.isupper():
            faults.append(f"{at}: a subject starts the sentence and takes a capital letter")
        if name in ("tekee", "kohde", "milloin") and not first.islower():
            faults.append(f"{at}: starts with {first!r}, expected a lower-case letter")
        key = line.decode("cp437").casefold()
        if key in seen:
            faults.append(f"{at}: duplicate of line {seen[key]}")
        else:
            seen[key] = number

    if not MIN_ENTRIES <= len(lines) <= MAX_ENTRIES:
        faults.append(f"{where}: {len(lines)} entries, expected {MIN_ENTRIES} to {MAX_ENTRIES}")
    return faults


def self_test() -> int:
    """Runs the checks over small broken lists; each must be refused for its fault."""
    good = b"".join(b"Sana %d\r\n" % i for i in range(250))
    cases = (
        (good, None),
        (good + "\u00c4iti \u00f6isin\r\n".encode("cp437"), None),
        (good + "\u00c4iti\r\n".encode("utf-8"), "UTF-8 sequence"),
        (good[:-2], "not ended by CR LF"),
        (good + b"Yksi\nKaksi\r\n", "not part of a CR LF"),
        (good + b"Yksi\rKaksi\r\n", "not part of a CR LF"),
        (good + b"Yksi, kaksi\r\n", "a comma"),
        (good + b'Yksi "kaksi"\r\n', "a double quote"),
        (good + b"\r\n", "an empty line"),
        (good + b"Yksi \r\n", "a blank at the start or end"),
        (good + b"\tYksi\r\n", "control byte 0x09"),
        (good + b"\x1a", "0x1A"),
        (good + b"sana 3\r\n", "duplicate of line 4"),
        (good + b"Yks\xe1\r\n", "not a code page 437 letter"),
        (b"".join(b"Sana %d\r\n" % i for i in range(199)), "199 entries"),
        (b"".join(b"Sana %d\r\n" % i for i in range(602)), "602 entries"),
        (good + b"pieni kissa\r\n", "capital letter"),
    )
    failed = 0
    for data, expected in cases:
        faults = check_list("kuka", data)
        ok = not faults if expected is None else any(expected in fault for fault in faults)
        if not ok:
            failed += 1
            print(f"self-test: expected {expected!r}, got {faults}", file=sys.stderr)
    print(f"self-test: {len(cases) - failed} of {len(cases)} cases pass")
    return 1 if failed else 0


def read_entries(name: str) -> list:
    lines = (KAMAT / f"{name}.dat").read_bytes().split(b"\r\n")
    return [line.decode("cp437") for line in lines if line]


def write_from(source: Path) -> None:
    KAMAT.mkdir(exist_ok=True)
    for name in LISTS:
        text = (source / f"{name}.txt").read_text(encoding="utf-8")
        entries = [entry for entry in (line.strip() for line in text.splitlines()) if entry]
        listed = "".join(entry + "\r\n" for entry in entries)
        (KAMAT / f"{name}.dat").write_bytes(listed.encode("cp437"))


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--from", dest="source", type=Path,
                        help="write the lists from DIR/<list>.txt first")
    parser.add_argument("--show", choices=LISTS, help="print one list decoded")
    parser.add_argument("--self-test", action="store_true", help="check the checks on broken lists")
    parser.add_argument("--sample", type=int, metavar="N", help="print N random sentences")
    args = parser.parse_args()

    if args.self_test:
        return self_test()
    if args.source:
        write_from(args.source)
    if args.show:
        print("\n".join(read_entries(args.show)))
        return 0
    if args.sample:
        lists = [read_entries(name) for name in LISTS]
        for _ in range(args.sample):
            print(" ".join(random.choice(entries) for entries in lists))
        return 0

    faults = []
    for name in LISTS:
        path = KAMAT / f"{name}.dat"
        if not path.is_file():
            faults.append(f"kamat/{name}.dat: missing")
            continue
        data = path.read_bytes()
        list_faults = check_list(name, data)
        faults += list_faults
        entries = len([line for line in data.split(b"\r\n") if line])
        counted = f", {len(list_faults)} faults" if list_faults else ""
        print(f"kamat/{name}.dat: {entries} entries" + counted)
    present = [name for name in LISTS if (KAMAT / f"{name}.dat").is_file()]
    longest = sum(max(len(entry) for entry in read_entries(name)) for name in present) + 4
    print(f"longest possible sentence: {longest} characters")
    for fault in faults:
        print(fault, file=sys.stderr)
    print("all lists pass" if not faults else f"{len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
