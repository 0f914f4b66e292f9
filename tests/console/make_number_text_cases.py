#!/usr/bin/env python3
"""Makes number_text_cases.inc beside this script: typed numbers whose single depends on how
reading rounds, with the single and the printed text the program gives.

The program reads a decimal of at most 18 significant digits by rounding its exact value to 64
significant bits, then to double, then to single, each to nearest with ties to even. The search
takes singles drawn by a fixed seed from ranges across them (the subnormal ones, those below 1,
the counts a user types, the large), the midpoint above each, and the two doubles' midpoints on
either side of that, and keeps the 18-digit numbers next to them that read apart from another
reading:

- next to a doubles' midpoint, the rounding to 64 bits can land on it, and the tie then goes to
  the even double, where a reading through 53 bits (straight to double) or through 113 bits goes
  to the nearer one; the single differs where that double is the singles' midpoint;
- the midpoint between two 64-bit numbers beside a doubles' midpoint (written in 18 digits from
  about 2^64 on) tells ties to even from ties away from zero;
- a number just beyond such a midpoint tells a rounding that looks at every bit dropped from
  one that looks only at the first;
- next to a singles' midpoint, every reading through double lands on it and ties, where
  rounding straight to single goes to the nearer one.

Then the edges: half the smallest single (read as 0) and the largest single's midpoint (beyond
which a reading overflows); the numbers that first showed a reading apart stand at the top.
Everything is exact rational arithmetic.

    tests/console/make_number_text_cases.py           writes the file anew
    tests/console/make_number_text_cases.py --check   fails unless the file is what it makes
"""

import random
import struct
import sys
from fractions import Fraction
from pathlib import Path

FIXTURE = Path(__file__).with_name("number_text_cases.inc")

OVERFLOW = "overflow"
TWO = Fraction(2)


def floor_log2(v):
    """The exponent of the highest power of two not above v (v > 0)."""
    t = v.numerator.bit_length() - v.denominator.bit_length()
    return t - 1 if TWO**t > v else t


def round_binary(v, precision, lowest, ties="even"):
    """v rounded to `precision` significant bits on a grid no finer than 2^lowest: to nearest,
    ties to even. Two faulty roundings for the cases to tell apart: ties="away" takes a tie
    away from zero, ties="65th bit" looks only at the first bit dropped."""
    if v == 0:
        return v
    unit = max(floor_log2(v) - precision + 1, lowest)
    if ties == "65th bit":
        half_units = v / TWO ** (unit - 1)
        v = (half_units.numerator // half_units.denominator) * TWO ** (unit - 1)
    scaled = v / TWO**unit
    m = scaled.numerator // scaled.denominator
    rest = scaled - m
    if rest > Fraction(1, 2) or (rest == Fraction(1, 2) and (m % 2 == 1 or ties == "away")):
        m += 1
    return m * TWO**unit


def to_double(v):
    d = round_binary(v, 53, -1074)
    return OVERFLOW if d >= TWO**1024 else d


def to_single(v):
    if v == OVERFLOW:
        return OVERFLOW
    f = round_binary(v, 24, -149)
    return OVERFLOW if f >= TWO**128 else f


def readings(v):
    """The single of the exact value v as the program reads it, and as other ways of reading
    would: through 53 bits, through 113 bits, straight to single, and through 64 bits rounded
    in the two faulty ways."""
    return {
        "program": to_single(to_double(round_binary(v, 64, -16445))),
        "53 bits": to_single(to_double(v)),
        "113 bits": to_single(to_double(round_binary(v, 113, -16494))),
        "single": to_single(v),
        "64 bits, ties away": to_single(to_double(round_binary(v, 64, -16445, "away"))),
        "64 bits, 65th bit only": to_single(to_double(round_binary(v, 64, -16445, "65th bit"))),
    }


def single_bits(f, negative):
    sign = 0x80000000 if negative else 0
    if f == OVERFLOW:
        return sign | 0x7F800000
    return sign | struct.unpack("<I", struct.pack("<f", float(f)))[0]


def single_value(bits):
    return Fraction(struct.unpack("<f", struct.pack("<I", bits))[0])


def round_digits(digits, exponent, keep):
    """The digit string (times 10^exponent) cut to `keep` digits, half up, trailing zeros
    dropped."""
    if len(digits) > keep:
        up = digits[keep] >= "5"
        exponent += len(digits) - keep
        whole = int(digits[:keep]) + (1 if up else 0)
        digits = str(whole)
        if len(digits) > keep:
            digits = digits[:keep]
            exponent += 1
    stripped = digits.rstrip("0") or "0"
    return stripped, exponent + len(digits) - len(stripped)


def printed(f, negative):
    """The printed form of a single: sign position, at most 7 digits, plain or exponent."""
    if f == OVERFLOW:
        return ""
    if f == 0:
        return " 0"
    sign = "-" if negative else " "
    # The exact decimal expansion: f = n / 2^k = n * 5^k / 10^k.
    k = f.denominator.bit_length() - 1
    digits = str(f.numerator * 5**k)
    digits, e = round_digits(digits, -k, 16)
    digits, e = round_digits(digits, e, 7)
    n = len(digits)
    if abs(e) <= 7 and e + n <= 7:
        if e >= 0:
            return sign + digits + "0" * e
        if e + n > 0:
            return sign + digits[: e + n] + "." + digits[e + n:]
        return sign + "." + "0" * -(e + n) + digits
    text = digits[0] + ("." + digits[1:] if n > 1 else "")
    power = e + n - 1
    return sign + text + "E" + ("+" if power >= 0 else "-") + f"{abs(power):02d}"


def eighteen_digits(m):
    """The 18-digit whole numbers W and the power of ten E with W x 10^E nearest to m, below
    and above."""
    e = floor_log10(m) - 17
    w = int(m / Fraction(10) ** e)
    return [(w, e), (w + 1, e)]


def floor_log10(v):
    e = len(str(v.numerator)) - len(str(v.denominator))
    while Fraction(10) ** e > v:
        e -= 1
    while Fraction(10) ** (e + 1) <= v:
        e += 1
    return e


def typed(w, e, negative, form):
    """W x 10^E written in one of the forms a user may type: digits and an exponent, one digit
    and a point before the rest, or (where that is not too long) plain positional notation."""
    digits = str(w)
    n = len(digits)
    sign = "-" if negative else ""
    if form == 0:
        return f"{sign}{digits}E{e}"
    if form == 1 or not -30 <= e <= 3:
        letter = "e" if form == 1 else "E"
        power = e + n - 1
        rest = "." + digits[1:] if n > 1 else ""
        return f"{sign}{digits[0]}{rest}{letter}{'+' if power >= 0 else ''}{power}"
    if e >= 0:
        return sign + digits + "0" * e
    if -e < n:
        return sign + digits[: n + e] + "." + digits[n + e:]
    return sign + "." + "0" * (-e - n) + digits


def midpoints_beside(bits):
    """The singles' midpoint above the single with these bits, and the two doubles' midpoints
    on either side of it."""
    low = single_value(bits)
    high = TWO**128 if bits == 0x7F7FFFFF else single_value(bits + 1)
    middle = (low + high) / 2
    half_unit = TWO ** (floor_log2(middle) - 53)
    return middle, [middle - half_unit, middle + half_unit]


def written_exactly(v):
    """W and E with W x 10^E = v and W of at most 18 digits, or None."""
    e = 0
    while (v * Fraction(10) ** -e).denominator != 1:
        e -= 1
    w = int(v * Fraction(10) ** -e)
    while w % 10 == 0:
        w //= 10
        e += 1
    return (w, e) if w < 10**18 else None


def nearest_written(v):
    return [(w, e) for w, e in eighteen_digits(v) if w * Fraction(10) ** e != v]


def unit_64(v):
    return TWO ** (floor_log2(v) - 63)


def next_to_doubles_midpoints(middle, doubles):
    return [c for d in doubles for c in nearest_written(d)]


def halves_at_64_bits(middle, doubles):
    halves = [d + side * unit_64(d) / 2 for d in doubles for side in (-1, 1)]
    return [c for c in map(written_exactly, halves) if c]


def beyond_halves_at_64_bits(middle, doubles):
    beyond = [d + side * 3 * unit_64(d) / 4 for d in doubles for side in (-1, 1)]
    return [c for v in beyond for c in nearest_written(v)]


def next_to_singles_midpoint(middle, doubles):
    return nearest_written(middle)


# Each kind of case: where it is looked for, given a singles' midpoint and the doubles'
# midpoints beside it, and the reading whose single it must differ from.
KINDS = {
    "tie at 64": (next_to_doubles_midpoints, "53 bits"),
    "half at 64": (halves_at_64_bits, "64 bits, ties away"),
    "beyond half at 64": (beyond_halves_at_64_bits, "64 bits, 65th bit only"),
    "tie at 53": (next_to_singles_midpoint, "single"),
}


def search(rng, low_bits, high_bits, wanted):
    """Cases of each kind, as many as wanted, next to the midpoints beside singles drawn from
    low_bits to high_bits."""
    found = {kind: [] for kind in wanted}
    for _ in range(100000):
        missing = [kind for kind in wanted if len(found[kind]) < wanted[kind]]
        if not missing:
            return [case for kind in wanted for case in found[kind]]
        middle, doubles = midpoints_beside(rng.randint(low_bits, high_bits))
        for kind in missing:
            candidates, other = KINDS[kind]
            for w, e in candidates(middle, doubles):
                r = readings(w * Fraction(10) ** e)
                if r["program"] != r[other]:
                    found[kind].append((w, e))
                    break
    raise SystemExit(f"too few cases among the singles from {low_bits:#x} to {high_bits:#x}")


# Numbers that read apart on machines whose long double is not 64-bit extended.
MET_FIRST = [
    "590298378817868202E3",
    "-590298378817868202E3",
    "590306963804657877E3",
    "590307386017122943E3",
]

# The singles searched (by their bits) and how many cases of each kind are wanted. Among the
# counts (1 to 2^24) the rounding to 64 bits does land on doubles' midpoints, but always on the
# side where the nearer double lies: no number there reads apart from a reading through 53 or
# 113 bits. A 64-bit midpoint is written in 18 digits only from about 2^64 on.
RANGES = [
    (0x00000001, 0x007FFFFF, {"tie at 64": 3, "beyond half at 64": 1, "tie at 53": 2}),
    (0x00800000, 0x3F7FFFFF, {"tie at 64": 3, "beyond half at 64": 1, "tie at 53": 2}),
    (0x3F800000, 0x4B7FFFFF, {"beyond half at 64": 2, "tie at 53": 3}),
    (0x4B800000, 0x7F7FFFFE, {"tie at 64": 4, "beyond half at 64": 2, "tie at 53": 2}),
    (0x5F800000, 0x677FFFFF, {"half at 64": 3}),
]


def value_of(text):
    """The exact value of a typed decimal as the program takes it: 18 significant digits."""
    negative = text.startswith("-")
    body = text.lstrip("+-").upper().replace("D", "E")
    mantissa, _, power = body.partition("E")
    whole, _, fraction = mantissa.partition(".")
    digits = (whole + fraction).lstrip("0")
    # The value is 0.digits x 10^place x 10^power.
    place = len(whole.lstrip("0")) or len(fraction.lstrip("0")) - len(fraction)
    assert digits and not digits[18:].strip("0"), text
    v = Fraction(int(digits)) * Fraction(10) ** (place - len(digits) + int(power or "0"))
    return v, negative


def cases():
    rng = random.Random(20240228)
    texts = list(MET_FIRST)
    form = 0
    for low, high, wanted in RANGES:
        for w, e in search(rng, low, high, wanted):
            texts.append(typed(w, e, form % 5 == 4, form % 3))
            form += 1
    # The edges: next to half the smallest single (which reads as 0 or the smallest) and next
    # to the largest single's midpoint (beyond which a reading overflows).
    for middle in (TWO**-150, midpoints_beside(0x7F7FFFFF)[0]):
        for w, e in nearest_written(middle):
            r = readings(w * Fraction(10) ** e)
            if r["program"] != r["single"]:
                texts.append(typed(w, e, False, 1))
    lines = []
    for text in texts:
        v, negative = value_of(text)
        r = readings(v)
        program = r.pop("program")
        others = ", ".join(
            f"{name}: {single_bits(f, negative):08X}" for name, f in r.items() if f != program
        )
        lines.append(
            f'{{"{text}", 0x{single_bits(program, negative):08X}, "{printed(program, negative)}"}},'
            f"  // {others}"
        )
    return lines


HEADER = """\
// Typed numbers whose single depends on how reading rounds: the text, the bits of the single
// it reads as (those of infinity where the reading overflows) and that single's printed form;
// behind each, the other readings that give another single: through 53 or 113 significant
// bits, straight to single, or through 64 bits with a tie taken away from zero or with only the
// 65th bit looked at. Made by make_number_text_cases.py beside this file; remake it with that
// script rather than by hand.
"""


def main():
    text = HEADER + "".join(line + "\n" for line in cases())
    if sys.argv[1:] == ["--check"]:
        if FIXTURE.read_text() != text:
            sys.exit(f"{FIXTURE} is not what {Path(__file__).name} makes: run it again")
        return
    FIXTURE.write_text(text)


if __name__ == "__main__":
    main()
