"""Distinct inked pages: what a reader actually draws of a file.

Every page is rendered in grey at a low resolution with pdftoppm; a page is
inked when some pixel is darker than INK_LEVEL, and pages whose renders are
byte for byte the same count once (a reader that repeats a page for an
overstated /Count draws nothing more). A repair falls short on a file when
it gives fewer distinct inked pages than the file itself, qpdf's rewrite or
mutool clean's rewrite of it does.
"""
import hashlib
import shutil
import subprocess

INK_LEVEL = 240
RENDER_DPI = 12
# The references a repair is held to: the file as it stands and the two
# rewrites readers' own tools make of it.
REFERENCES = ("copy", "qpdf", "mutool-clean")
REPAIRS = ("pagewright-standard", "pagewright-advanced")


def read_pgm_bytes(data):
    """Width, height and samples of a binary grey PGM."""
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at) + 1
            continue
        start = at
        while at < len(data) and not data[at:at + 1].isspace():
            at += 1
        fields.append(data[start:at])
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[at + 1:at + 1 + width * height]


def distinct_inked_pages(pdf, folder, timeout=300):
    """How many different inked pages pdftoppm draws of `pdf`."""
    folder.mkdir(parents=True, exist_ok=True)
    try:
        subprocess.run(["pdftoppm", "-gray", "-r", str(RENDER_DPI), str(pdf), str(folder / "p")],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=timeout, check=False)
    except subprocess.TimeoutExpired:
        pass
    seen = set()
    for path in folder.glob("p-*.pgm"):
        pixels = read_pgm_bytes(path.read_bytes())[2]
        if pixels and min(pixels) < INK_LEVEL:
            seen.add(hashlib.sha1(pixels).digest())
    shutil.rmtree(folder, ignore_errors=True)
    return len(seen)


def shortfalls(rows):
    """{repair tool: [(original, recipe, its count, best reference count)]} and the cases per tool."""
    by_case = {}
    for row in rows:
        by_case.setdefault((row["original"], row["recipe"]), {})[row["tool"]] = int(row.get("inked", 0))
    short, cases = {}, {}
    for (original, recipe), counts in sorted(by_case.items()):
        best = max((counts[t] for t in REFERENCES if t in counts), default=0)
        for tool in REPAIRS:
            if tool not in counts:
                continue
            cases[tool] = cases.get(tool, 0) + 1
            if counts[tool] < best:
                short.setdefault(tool, []).append((original, recipe, counts[tool], best))
    return short, cases


def markdown(rows):
    short, cases = shortfalls(rows)
    if not cases:
        return []
    lines = ["", "## Distinct inked pages against the file itself, qpdf and mutool clean", "",
             f"Every page in grey at {RENDER_DPI} dpi; inked: a pixel below {INK_LEVEL}; identical renders once.",
             "", "| tool | cases | at least as many % | short |", "|---|---|---|---|"]
    for tool in REPAIRS:
        if tool in cases:
            n, s = cases[tool], len(short.get(tool, []))
            lines.append(f"| {tool} | {n} | {100.0 * (n - s) / n:.1f} | {s} |")
    for tool in REPAIRS:
        if short.get(tool):
            lines += ["", f"Short in {tool} (its pages / the best reference's):", ""]
            lines += [f"- {o} ({r}): {mine} / {best}" for o, r, mine, best in short[tool]]
    return lines
