#!/usr/bin/env python3
"""Damage recipes: turn an ordinary PDF into damaged cases, deterministically.

Each recipe is a function bytes -> bytes (or None when it does not apply to
that file, e.g. blanking a cross-reference table in a file that has none).
The same original, recipe and seed always give the same bytes. `identity`
leaves the file whole: how much of an intact document a repair gives back.
"""
import random
import re
import sys
import zlib

# A header's number starts where a run of digits does: starting inside a long
# run (data written as decimal text) would make the search quadratic.
HEADER_RE = re.compile(rb"(?<![0-9])(\d+)[ \t\r\n]+(\d+)[ \t\r\n]+obj\b")


def blank(data, begin, end):
    """Overwrite [begin, end) with blanks, keeping line breaks and offsets."""
    out = bytearray(data)
    for i in range(begin, min(end, len(out))):
        if out[i] not in (10, 13):
            out[i] = 32
    return bytes(out)


def object_ranges(data):
    """(number, begin, end) of every "N G obj" ... "endobj" in the raw bytes."""
    ranges = []
    for match in HEADER_RE.finditer(data):
        end = data.find(b"endobj", match.end())
        if end < 0:
            continue
        ranges.append((int(match.group(1)), match.start(), end + 6))
    return ranges


def blank_objects(data, pattern):
    hits = [r for r in object_ranges(data) if re.search(pattern, data[r[1]:r[2]])]
    if not hits:
        return None
    for _, begin, end in hits:
        data = blank(data, begin, end)
    return data


def truncate(fraction):
    return lambda data, rng: data[: int(len(data) * fraction)]


def blank_xref(data, rng):
    begin = data.rfind(b"\nxref")
    if begin >= 0:
        end = data.find(b"trailer", begin)
        return blank(data, begin + 1, end if end > 0 else len(data))
    return blank_objects(data, rb"/Type\s*/XRef\b")


def drop_trailer(data, rng):
    begin = data.rfind(b"trailer")
    if begin < 0:
        begin = data.rfind(b"startxref")
    if begin < 0:
        return None
    return blank(data, begin, len(data))


def bad_startxref(data, rng):
    match = None
    for match in re.finditer(rb"startxref[ \t\r\n]+(\d+)", data):
        pass
    if match is None:
        return None
    digits = match.group(1)
    wrong = str(rng.randrange(0, max(1, len(data)))).encode().rjust(len(digits), b"0")[-len(digits):]
    return data[: match.start(1)] + wrong + data[match.end(1):]


def blank_page_nodes(data, rng):
    return blank_objects(data, rb"/Type\s*/Pages\b")


def blank_catalog(data, rng):
    return blank_objects(data, rb"/Type\s*/Catalog\b")


def garbage_blocks(data, rng):
    out = bytearray(data)
    for _ in range(3):
        length = rng.randrange(64, 513)
        if len(out) <= 64 + length:
            break
        at = rng.randrange(64, len(out) - length)
        for i in range(at, at + length):
            out[i] = rng.randrange(256)
    return bytes(out)


def zero_block(data, rng):
    """A lost 4 KiB disk block in the middle of the file."""
    if len(data) < 8192:
        return None
    at = (len(data) // 2) & ~4095
    return data[:at] + b"\0" * 4096 + data[at + 4096:]


def zero_tail(data, rng):
    """The last quarter overwritten with zeros: a copy or a disk that stopped short."""
    at = int(len(data) * 0.75)
    return data[:at] + b"\0" * (len(data) - at)


def broken_header(data, rng):
    return b"\x00\xffGARBAGE" + data[8:]


def shift_offsets(data, rng):
    end = data.find(b"\n") + 1
    return data[:end] + b"%" + b"shifted " * 17 + b"\n" + data[end:]


def lf_to_crlf(data, rng):
    return data.replace(b"\n", b"\r\n")


def identity(data, rng):
    return data


RECIPES = {
    "identity": identity,
    "truncate-90": truncate(0.90),
    "truncate-75": truncate(0.75),
    "truncate-50": truncate(0.50),
    "truncate-25": truncate(0.25),
    "blank-xref": blank_xref,
    "drop-trailer": drop_trailer,
    "bad-startxref": bad_startxref,
    "blank-page-nodes": blank_page_nodes,
    "blank-catalog": blank_catalog,
    "garbage-blocks": garbage_blocks,
    "zero-block": zero_block,
    "zero-tail": zero_tail,
    "broken-header": broken_header,
    "shift-offsets": shift_offsets,
    "lf-to-crlf": lf_to_crlf,
}


def damage(data, recipe, seed, name=""):
    """The damaged bytes for (original, recipe, seed), or None if it does not apply."""
    rng = random.Random(zlib.crc32(f"{seed}:{recipe}:{name}".encode()))
    result = RECIPES[recipe](data, rng)
    if result is None or (result == data and recipe != "identity"):
        return None
    return result


def main(argv):
    if len(argv) != 5 or argv[2] not in RECIPES:
        print("usage: damage.py INPUT RECIPE SEED OUTPUT\nrecipes: " + " ".join(RECIPES), file=sys.stderr)
        return 2
    with open(argv[1], "rb") as f:
        data = f.read()
    result = damage(data, argv[2], int(argv[3]), argv[1])
    if result is None:
        print(f"damage.py: {argv[2]} does not apply to {argv[1]}", file=sys.stderr)
        return 1
    with open(argv[4], "wb") as f:
        f.write(result)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
