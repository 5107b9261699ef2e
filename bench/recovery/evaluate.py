#!/usr/bin/env python3
"""Recovery evaluation: damage originals with every recipe, repair each case
with every tool, and score what comes back.

Scores per (original, recipe, tool):
  produced      the tool wrote a non-empty output within the timeout
  check_clean   `qpdf --check` passes with no warning
  pages         pages in the output (qpdf, then pdfinfo), capped at the original's
  alike         pages that render like the original's: both rendered in grey at
                a low resolution with pdftoppm, the page is alike when at most
                ALIKE_FRACTION of its pixels differ by more than ALIKE_LEVELS
  seconds       wall time of the repair
  words         the original's words (pdftotext) that the output's text holds
                too, as a multiset: words_found of words_expected
  inked         of the compared pages on which the original draws ink, those
                the output draws with at least INK_SHARE of that ink
                (inked of ink_compared; the same renders as pages alike)
  ceiling       for recipes that cut or zero bytes (truncate-*, zero-*): the
                original's pages whose content streams lie wholly outside the
                lost bytes, by the original's cross-reference data as qpdf
                reads it (an object inside an object stream survives when the
                whole object stream does): ceiling_pages of all pages and
                ceiling_compared of the compared pages; -1 for other recipes
  whole         the same, but a page counts only when every object it draws
                with survives too: its content, what its /Resources (its own
                or inherited) and /Annots reach (fonts, font programs,
                /ToUnicode, images, forms, appearances), no other page:
                whole_pages of all pages; -1 for other recipes
  readable      the pages of the ceiling that name no font, or some font
                whose text anyone could still read: any simple font (a
                stand-in reads its codes), or a composite (Type0) font whose
                dictionary and the object that names it (the page, its
                /Resources or /Font dictionary) survive, and with them its
                /ToUnicode, or a named CMap encoding other than Identity, or
                (Identity codes are glyph numbers) its descendant and font
                program; none of an encrypted file whose surviving trailers no
                longer give /Encrypt and /ID (the key is lost with them):
                readable_pages of all pages; -1 for other recipes

--no-render leaves pages alike out (compared is 0): a run that only needs
produced, clean and page counts takes a fraction of the time.

--inked also counts, for every output, the distinct pages drawn with ink
(inked.py), and lists the cases where a repair gives fewer than the file
itself, qpdf or mutool clean (the copy, qpdf and mutool-clean tools run too).

Writes results.csv and results.md into the output folder. Every row is also
printed as it is scored; --tables-from CSV writes results.md from such rows
(a CSV with its header line), for example those of a run cut short.
"""
import argparse
import collections
import csv
import json
import multiprocessing
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import damage  # noqa: E402
import inked  # noqa: E402

RENDER_DPI = 12
MAX_COMPARED_PAGES = 8
ALIKE_LEVELS = 48
ALIKE_FRACTION = 0.03
INK_SHARE = 0.30


def tool_commands(cli):
    return {
        "pagewright-standard": lambda i, o: [cli, "repair", "--mode", "standard", i, o],
        "pagewright-advanced": lambda i, o: [cli, "repair", "--mode", "advanced", i, o],
        "qpdf": lambda i, o: ["qpdf", i, o],
        "mutool-clean": lambda i, o: ["mutool", "clean", i, o],
        "gs-pdfwrite": lambda i, o: ["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER",
                                      "-sDEVICE=pdfwrite", "-sOutputFile=" + o, i],
        # the floor every repair must clear: the damaged file as it is
        "copy": lambda i, o: ["cp", i, o],
    }


def run(argv, timeout):
    try:
        return subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              timeout=timeout, check=False)
    except subprocess.TimeoutExpired:
        return None


def page_count(pdf):
    result = run(["qpdf", "--show-npages", str(pdf)], 60)
    if result is not None and result.returncode in (0, 3):
        try:
            return int(result.stdout.split()[0])
        except (ValueError, IndexError):
            pass
    result = run(["pdfinfo", str(pdf)], 60)
    if result is not None and result.returncode == 0:
        for line in result.stdout.decode(errors="replace").splitlines():
            if line.startswith("Pages:"):
                return int(line.split()[1])
    return 0


def check_clean(pdf):
    result = run(["qpdf", "--check", str(pdf)], 120)
    if result is None or result.returncode != 0:
        return False
    text = result.stdout.decode(errors="replace")
    return "WARNING" not in text and "No syntax or stream encoding errors found" in text


def render(pdf, pages, folder):
    """Grey PGM renders of the first pages: {page number: (width, height, pixels)}."""
    folder.mkdir(parents=True, exist_ok=True)
    last = min(pages, MAX_COMPARED_PAGES)
    if last < 1:
        return {}
    run(["pdftoppm", "-gray", "-r", str(RENDER_DPI), "-f", "1", "-l", str(last), str(pdf),
         str(folder / "p")], 120)
    images = {}
    for path in folder.glob("p-*.pgm"):
        number = int(path.stem.split("-")[-1])
        images[number] = read_pgm(path)
    return images


def read_pgm(path):
    return inked.read_pgm_bytes(path.read_bytes())


def alike(a, b):
    if a is None or b is None or a[:2] != b[:2] or len(a[2]) != len(b[2]) or not a[2]:
        return False
    differing = sum(1 for x, y in zip(a[2], b[2]) if abs(x - y) > ALIKE_LEVELS)
    return differing <= ALIKE_FRACTION * len(a[2])


def ink(image):
    """How dark a grey render is in all: at this resolution text is a faint grey."""
    return 0 if image is None else sum(255 - v for v in image[2])


def words(pdf):
    result = run(["pdftotext", "-q", str(pdf), "-"], 120)
    if result is None:
        return collections.Counter()
    return collections.Counter(result.stdout.decode(errors="replace").split())


def object_spans(original, data):
    """{object number: (begin, end)} of plain objects and {number: stream} of packed ones."""
    result = run(["qpdf", "--show-xref", str(original)], 120)
    plain, packed = {}, {}
    if result is None:
        return plain, packed
    for line in result.stdout.decode(errors="replace").splitlines():
        match = re.match(r"(\d+)/\d+: uncompressed; offset = (\d+)", line)
        if match:
            begin = int(match.group(2))
            end = data.find(b"endobj", begin)
            plain[int(match.group(1))] = (begin, len(data) if end < 0 else end + 6)
            continue
        match = re.match(r"(\d+)/\d+: compressed; stream = (\d+)", line)
        if match:
            packed[int(match.group(1))] = int(match.group(2))
    return plain, packed


def page_contents(original):
    """The content stream numbers of each page, in page order."""
    result = run(["qpdf", "--show-pages", str(original)], 120)
    pages = []
    if result is None:
        return pages
    for line in result.stdout.decode(errors="replace").splitlines():
        if line.startswith("page "):
            pages.append([])
        elif pages and re.match(r"\s+\d+ 0 R$", line):
            pages[-1].append(int(line.split()[0]))
    return pages


REF = re.compile(r"^(\d+) \d+ R$")
# Keys that lead from what a page draws with back to the document: pages,
# the tree, outlines, actions, the structure tree.
NOT_DRAWN = {"/Parent", "/P", "/Dest", "/A", "/AA", "/D", "/Next", "/Prev", "/First", "/Last", "/Kids",
             "/StructTreeRoot", "/Popup", "/IRT", "/Thumb", "/B", "/Metadata"}


def page_needs(original):
    """Per page, in page order: the objects it draws with (content, what its
    /Resources, own or inherited, and /Annots reach, no other page), and for
    each composite font it names, the objects its text needs to be read (as
    `readable` in the usage above)."""
    # Warnings would land among the JSON (the run merges the streams), and
    # qpdf writes names' bytes as they are, which need not be UTF-8.
    result = run(["qpdf", "--no-warn", "--json", "--json-key=pages", "--json-key=qpdf", str(original)], 120)
    if result is None or result.returncode not in (0, 3):
        return None, None
    try:
        document = json.loads(result.stdout.decode("utf-8", errors="replace"))
        objects = document["qpdf"][1]
        pages = [p["object"] for p in document["pages"]]
    except (ValueError, KeyError, IndexError, TypeError):
        return None, None

    def value(number):
        entry = objects.get(f"obj:{number} 0 R") or {}
        return entry["stream"]["dict"] if "stream" in entry else entry.get("value")

    def walk(item, needed):
        if isinstance(item, str):
            match = REF.match(item)
            if match and int(match.group(1)) not in needed:
                number = int(match.group(1))
                target = value(number)
                if isinstance(target, dict) and target.get("/Type") in ("/Page", "/Pages"):
                    return
                needed.add(number)
                walk(target, needed)
        elif isinstance(item, list):
            for member in item:
                walk(member, needed)
        elif isinstance(item, dict):
            for key, member in item.items():
                if key not in NOT_DRAWN:
                    walk(member, needed)

    def number_of(item):
        match = REF.match(item) if isinstance(item, str) else None
        return int(match.group(1)) if match else None

    def resolved(item, holder):
        """The dictionary an entry is or names, and the object that holds it."""
        number = number_of(item)
        return (value(number), number) if number is not None else (item, holder)

    def composite_needs(resources, holder):
        """For each font of the resources: the sets of objects of which any
        one, surviving whole, lets its text be read (none for a simple font)."""
        resources, holder = resolved(resources, holder)
        fonts, holder = resolved((resources or {}).get("/Font") if isinstance(resources, dict) else None, holder)
        result = []
        for item in (fonts.values() if isinstance(fonts, dict) else []):
            font_number = number_of(item)
            font = value(font_number) if font_number is not None else item
            if not isinstance(font, dict) or font.get("/Subtype") != "/Type0":
                result.append([set()])   # a stand-in font reads a simple font's codes
                continue
            named = {holder, font_number} - {None}
            ways = []
            if number_of(font.get("/ToUnicode")) is not None:
                ways.append(named | {number_of(font["/ToUnicode"])})
            encoding = font.get("/Encoding")
            if isinstance(encoding, str) and encoding.startswith("/") and not encoding.startswith("/Identity"):
                ways.append(named)   # a named CMap says what the codes are
            else:
                # Glyph numbers: only the descendant and its program can tell.
                descendant = set(named)
                walk(font.get("/DescendantFonts"), descendant)
                ways.append(descendant)
            result.append(ways)
        return result

    needs, readable = [], []
    for page in pages:
        number = int(page.split()[0])
        dictionary = value(number) or {}
        needed = set()
        for key in ("/Contents", "/Resources", "/Annots"):
            walk(dictionary.get(key), needed)
        node, holder, seen = dictionary, number, set()
        while "/Resources" not in node and isinstance(node.get("/Parent"), str) and node["/Parent"] not in seen:
            seen.add(node["/Parent"])
            parent = int(node["/Parent"].split()[0])
            node, holder = value(parent) or {}, parent
            if "/Resources" in node:
                if not REF.match(str(node["/Resources"])):
                    needed.add(parent)
                walk(node["/Resources"], needed)
        needs.append(needed)
        readable.append(composite_needs(node.get("/Resources"), holder))
    return needs, readable


def lost_range(data, damaged):
    """The bytes [begin, end) of the original that the damage took."""
    begin = 0
    limit = min(len(data), len(damaged))
    while begin < limit and data[begin] == damaged[begin]:
        begin += 1
    if len(damaged) != len(data):
        return begin, len(data)
    end = len(data)
    while end > begin and data[end - 1] == damaged[end - 1]:
        end -= 1
    return begin, end


def object_survives(structure, lost, number):
    """Whether the object (its object stream, when packed) lies wholly outside `lost`."""
    plain, packed, _ = structure
    span = plain.get(packed.get(number, number))
    return span is not None and (span[1] <= lost[0] or span[0] >= lost[1])


def surviving_pages(structure, lost):
    """Per page: whether every content stream lies wholly outside `lost`."""
    return [all(object_survives(structure, lost, n) for n in contents) for contents in structure[2]]


def encrypted(original):
    result = run(["qpdf", "--show-encryption", str(original)], 120)
    return result is not None and b"not encrypted" not in result.stdout


def key_survives(data, lost):
    """Whether a trailer (or cross-reference stream) before the lost bytes still names the encryption
    dictionary and the file's /ID, without which no reader can find the key."""
    before = data[:lost[0]]
    return any(b"/Encrypt" in part and b"/ID" in part for part in re.split(rb"\btrailer\b|/Type\s*/XRef", before)[1:])


def readable_pages(structure, readable, lost):
    """Per page: whether its content survives and some font it names can still be read (or it names
    none); the content ceiling when the original's fonts could not be read."""
    kept = surviving_pages(structure, lost)
    if readable is None:
        return kept
    return [page and n < len(readable) and
            (not readable[n] or
             any(any(all(object_survives(structure, lost, m) for m in way) for way in font) for font in readable[n]))
            for n, page in enumerate(kept)]


def whole_pages(structure, needs, lost):
    """Per page: whether its content and every object it draws with lie wholly outside `lost`."""
    needs = needs or []
    return [kept and n < len(needs) and all(object_survives(structure, lost, m) for m in needs[n])
            for n, kept in enumerate(surviving_pages(structure, lost))]


def make_fixture_originals(pw_fixture, folder):
    folder.mkdir(parents=True, exist_ok=True)
    shapes = {
        "gen-flat-6p": ["--pages", "6", "--images", "3"],
        "gen-nested-20p": ["--pages", "20", "--images", "4", "--fanout", "4"],
        "gen-inherit-4p": ["--pages", "4", "--images", "2", "--inherit"],
        "gen-1p": ["--pages", "1"],
    }
    for name, args in shapes.items():
        subprocess.run([pw_fixture, *args, str(folder / (name + ".pdf"))], check=True)
    return folder


def originals_in(folders):
    files = []
    for folder in folders:
        files.extend(sorted(Path(folder).glob("*.pdf")))
    return files


def evaluate(args):
    out = Path(args.out)
    out.mkdir(parents=True, exist_ok=True)
    work = Path(tempfile.mkdtemp(prefix="pw-eval-"))
    folders = list(args.originals)
    if args.pw_fixture:
        folders.insert(0, make_fixture_originals(args.pw_fixture, work / "generated"))
    commands = tool_commands(args.cli)
    tools = [t for t in args.tools.split(",") if t] if args.tools else list(commands)
    if args.inked:
        tools += [t for t in inked.REFERENCES if t not in tools]
    recipes = [r for r in args.recipes.split(",") if r] if args.recipes else list(damage.RECIPES)
    unknown = [t for t in tools if t not in commands] + [r for r in recipes if r not in damage.RECIPES]
    if unknown:
        print("unknown tool or recipe: " + ", ".join(unknown), file=sys.stderr)
        return 2
    rows = []
    cases = [(original, recipes, tools, work, args) for original in originals_in(folders)[::max(1, args.every)]]
    try:
        with multiprocessing.Pool(max(1, args.jobs)) as pool:
            for original_rows in pool.imap(evaluate_original, cases):
                rows.extend(original_rows)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    write_csv(out / "results.csv", rows)
    (out / "results.md").write_text(markdown(rows, tools, recipes))
    return 0


def evaluate_original(case):
    """Every recipe and tool on one original; runs in a pool worker."""
    original, recipes, tools, work, args = case
    commands = tool_commands(args.cli)
    expected = page_count(original)
    if expected < 1:
        print(f"skip {original.name}: the original itself has no readable page", file=sys.stderr)
        return []
    reference = {} if args.no_render else render(original, expected, work / "ref" / original.stem)
    data = original.read_bytes()
    original_words = words(original)
    structure = None
    rows = []
    for recipe in recipes:
        damaged = damage.damage(data, recipe, args.seed, original.name)
        if damaged is None:
            continue
        case_file = work / "cases" / f"{original.stem}.{recipe}.pdf"
        case_file.parent.mkdir(parents=True, exist_ok=True)
        case_file.write_bytes(damaged)
        ceiling = whole = readable = None
        if recipe.startswith(("truncate-", "zero-")):
            if structure is None:
                structure = (*object_spans(original, data), page_contents(original))
                needs, composites = page_needs(original)
                locked = encrypted(original)
            ceiling = surviving_pages(structure, lost_range(data, damaged))
            whole = whole_pages(structure, needs, lost_range(data, damaged))
            readable = readable_pages(structure, composites, lost_range(data, damaged))
            if locked and not key_survives(data, lost_range(data, damaged)):
                readable = [False] * len(readable)
        for tool in tools:
            rows.append(score(original, recipe, tool, commands[tool], case_file, expected, reference,
                              original_words, ceiling, whole, readable, work, args))
            print(",".join(str(v) for v in rows[-1].values()), flush=True)
        case_file.unlink()
    return rows


def score(original, recipe, tool, command, case, expected, reference, original_words, ceiling, whole, readable, work,
          args):
    output = work / "out" / f"{case.stem}.{tool}.pdf"
    output.parent.mkdir(parents=True, exist_ok=True)
    if output.exists():
        output.unlink()
    start = time.monotonic()
    result = run(command(str(case), str(output)), args.timeout)
    seconds = time.monotonic() - start
    produced = result is not None and output.exists() and output.stat().st_size > 0
    row = {"original": original.name, "recipe": recipe, "tool": tool, "produced": int(produced),
           "check_clean": 0, "pages_expected": expected, "pages": 0, "alike": 0,
           "compared": 0 if args.no_render else min(expected, MAX_COMPARED_PAGES), "seconds": round(seconds, 3),
           "words_expected": sum(original_words.values()), "words_found": 0,
           "ink_compared": sum(1 for image in reference.values() if ink(image) > 0), "pages_with_ink": 0, "inked": 0,
           "ceiling_pages": -1 if ceiling is None else sum(ceiling),
           "ceiling_compared": -1 if ceiling is None else sum(
               1 for n, image in reference.items() if ink(image) > 0 and n <= len(ceiling) and ceiling[n - 1]),
           "whole_pages": -1 if whole is None else sum(whole),
           "readable_pages": -1 if readable is None else sum(readable)}
    if produced:
        row["check_clean"] = int(check_clean(output))
        row["pages"] = min(page_count(output), expected)
        row["words_found"] = sum((words(output) & original_words).values())
        if not args.no_render:
            renders = render(output, row["pages"], work / "render" / output.stem)
            row["alike"] = sum(1 for n, image in reference.items() if alike(image, renders.get(n)))
            row["pages_with_ink"] = sum(1 for n, image in reference.items()
                               if ink(image) > 0 and ink(renders.get(n)) >= INK_SHARE * ink(image))
            shutil.rmtree(work / "render" / output.stem, ignore_errors=True)
        if args.inked:
            row["inked"] = inked.distinct_inked_pages(output, work / "inked" / output.stem)
        output.unlink()
    return row


def write_csv(path, rows):
    if not rows:
        path.write_text("")
        return
    with open(path, "w", newline="") as f:
        writer = csv.DictWriter(f, fieldnames=list(rows[0]))
        writer.writeheader()
        writer.writerows(rows)


def summary(rows):
    n = len(rows)
    expected = sum(r["pages_expected"] for r in rows) or 1
    compared = sum(r["compared"] for r in rows)
    return (n,
            100.0 * sum(r["produced"] for r in rows) / n,
            100.0 * sum(r["check_clean"] for r in rows) / n,
            100.0 * sum(r["pages"] for r in rows) / expected,
            100.0 * sum(r["alike"] for r in rows) / compared if compared else float("nan"),
            statistics.median(r["seconds"] for r in rows))


def markdown(rows, tools, recipes):
    lines = [f"Pages alike: grey renders at {RENDER_DPI} dpi, at most {ALIKE_FRACTION:.0%} of pixels "
             f"differing by more than {ALIKE_LEVELS} levels; first {MAX_COMPARED_PAGES} pages of each file.", "",
             "## Per tool", "",
             "| tool | cases | produced % | qpdf clean % | pages recovered % | pages alike % | median s |",
             "|---|---|---|---|---|---|---|"]
    for tool in tools:
        subset = [r for r in rows if r["tool"] == tool]
        if subset:
            lines.append("| {} | {} | {:.1f} | {:.1f} | {:.1f} | {:.1f} | {:.3f} |".format(tool, *summary(subset)))
    lines += ["", "## Pages recovered % / pages alike %, per recipe", "",
              "| recipe | " + " | ".join(tools) + " |", "|---|" + "---|" * len(tools)]
    for recipe in recipes:
        cells = []
        for tool in tools:
            subset = [r for r in rows if r["tool"] == tool and r["recipe"] == recipe]
            if subset:
                s = summary(subset)
                cells.append(f"{s[3]:.0f} / {s[4]:.0f}")
            else:
                cells.append("-")
        if any(c != "-" for c in cells):
            lines.append(f"| {recipe} | " + " | ".join(cells) + " |")
    lines += inked.markdown(rows)
    lines += readability(rows, tools, recipes)
    return "\n".join(lines) + "\n"


def mean(values):
    values = list(values)
    return sum(values) / len(values) if values else float("nan")


def readability(rows, tools, recipes):
    """Words recalled and pages with ink beside each case's ceiling: means of per-case shares."""
    lines = ["", "## Words recalled / pages with ink (ceiling: all pages / compared pages), per recipe", "",
             "Means over cases of per-case shares. The ceiling is the share of the original's pages whose content "
             "streams survive the damage.", "",
             "Whole pages: the share of pages whose every object they draw with (fonts, images, forms, "
             "appearances) survives too.", "",
             "Over the cases with words (those words recalled is a mean over): the ceiling, and the readable "
             "pages: those of the ceiling that name no font or some font whose text can still be read.", "",
             "| recipe | tool | cases | words recalled | pages with ink | ceiling | ceiling, compared | whole pages "
             "| ceiling, words | readable, words |",
             "|---|---|---|---|---|---|---|---|---|---|"]
    for recipe in recipes:
        for tool in tools:
            subset = [r for r in rows if r["tool"] == tool and r["recipe"] == recipe]
            if not subset:
                continue
            recalled = mean(r["words_found"] / r["words_expected"] for r in subset if r["words_expected"])
            with_ink = mean(r["pages_with_ink"] / r["ink_compared"] for r in subset if r["ink_compared"])
            bounded = [r for r in subset if r["ceiling_pages"] >= 0]
            ceiling = mean(r["ceiling_pages"] / r["pages_expected"] for r in bounded)
            ceiling_compared = mean(r["ceiling_compared"] / r["ink_compared"] for r in bounded if r["ink_compared"])
            whole = [r for r in bounded if r.get("whole_pages", -1) >= 0]
            whole_share = mean(r["whole_pages"] / r["pages_expected"] for r in whole)
            worded = [r for r in bounded if r["words_expected"] and r.get("readable_pages", -1) >= 0]
            worded_ceiling = mean(r["ceiling_pages"] / r["pages_expected"] for r in worded)
            worded_readable = mean(r["readable_pages"] / r["pages_expected"] for r in worded)
            lines.append(f"| {recipe} | {tool} | {len(subset)} | {recalled:.3f} | {with_ink:.3f} | "
                         + (f"{ceiling:.3f} | {ceiling_compared:.3f} |" if bounded else "- | - |")
                         + (f" {whole_share:.3f} |" if whole else " - |")
                         + (f" {worded_ceiling:.3f} | {worded_readable:.3f} |" if worded else " - | - |"))
    return lines


def tables_from(csv_path, out):
    numeric = {"produced", "check_clean", "pages_expected", "pages", "alike", "compared", "words_expected",
               "words_found", "ink_compared", "pages_with_ink", "inked", "ceiling_pages", "ceiling_compared",
               "whole_pages", "readable_pages"}
    with open(csv_path, newline="") as f:
        rows = [{k: (int(v) if k in numeric else float(v) if k == "seconds" else v) for k, v in row.items()}
                for row in csv.DictReader(f)]
    tools = list(dict.fromkeys(r["tool"] for r in rows))
    recipes = [r for r in damage.RECIPES if any(row["recipe"] == r for row in rows)]
    out.mkdir(parents=True, exist_ok=True)
    (out / "results.md").write_text(markdown(rows, tools, recipes))
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("originals", nargs="*", help="folders of original PDF files")
    parser.add_argument("--cli", default="build/cli/pagewright-cli")
    parser.add_argument("--pw-fixture", default="", help="pw-fixture binary: adds generated originals")
    parser.add_argument("--out", default="out/recovery")
    parser.add_argument("--tools", default="", help="comma-separated subset of the tools")
    parser.add_argument("--recipes", default="", help="comma-separated subset of the recipes")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--timeout", type=float, default=60.0)
    parser.add_argument("--jobs", type=int, default=1, help="originals evaluated at once")
    parser.add_argument("--no-render", action="store_true", help="skip the pages-alike renders")
    parser.add_argument("--inked", action="store_true",
                        help="count distinct inked pages against the file itself, qpdf and mutool clean")
    parser.add_argument("--every", type=int, default=1, help="a fixed sample: every Nth original in name order")
    parser.add_argument("--tables-from", default="", help="write results.md from this CSV and stop")
    args = parser.parse_args()
    if args.tables_from:
        return tables_from(args.tables_from, Path(args.out))
    return evaluate(args)


if __name__ == "__main__":
    sys.exit(main())
