#!/usr/bin/env python3
"""Damaged test files of the shapes the side-by-side benchmark times that the
fixture generator does not make: many small objects, pages packed in object
streams, Flate-compressed image data, and lines of "0 0 obj". Every file has
its cross-reference data blanked (the keyword and the offsets overwritten
with spaces), so that a reader has to scan the objects.

    bench/shapes.py small-objects COUNT OUTPUT
    bench/shapes.py tiny-objects COUNT OUTPUT
    bench/shapes.py object-stream-pages COUNT OUTPUT
    bench/shapes.py flate-images MB OUTPUT
    bench/shapes.py flate-images-sent-as-text MB OUTPUT
    bench/shapes.py header-lines MB OUTPUT
"""
import random
import sys
import zlib


class Writer:
    # `crlf`: every line end outside stream data is CR LF, as a transfer as
    # text leaves it where it spared the data.
    def __init__(self, path, crlf=False):
        self.out = open(path, "wb")
        self.offsets = {}
        self.written = 0
        self.crlf = crlf
        self.write(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")

    def write(self, data, text=True):
        if text and self.crlf:
            data = data.replace(b"\n", b"\r\n")
        self.out.write(data)
        self.written += len(data)

    def obj(self, number, body, stream=None):
        self.offsets[number] = self.written
        if stream is None:
            self.write(b"%d 0 obj\n%s\nendobj\n" % (number, body))
        else:
            self.write(b"%d 0 obj\n%s\nstream\n" % (number, body))
            self.write(stream, text=False)
            self.write(b"\nendstream\nendobj\n")

    def close_with_blank_table(self, root, size, table=True):
        # A table the size a writer would give it, every byte a space (or,
        # without `table`, none at all).
        start = self.written
        if table:
            self.write(b" " * len(b"xref\n0 %d\n" % size + b"0000000000 65535 f \n" * size))
        self.write(b"trailer\n<</Size %d/Root %d 0 R>>\nstartxref\n%d\n%%%%EOF\n" % (size, root, start))
        self.out.close()

    def one_page(self, entries=b""):
        # Catalog 1, node 2 and its one page 3, the page with `entries`.
        self.obj(1, b"<</Type/Catalog/Pages 2 0 R>>")
        self.obj(2, b"<</Type/Pages/Kids[3 0 R]/Count 1>>")
        self.obj(3, b"<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]%s>>" % entries)


def small_objects(count, path):
    # One page; every other object a small dictionary the page's resources
    # name through an array, so nothing is unreachable.
    w = Writer(path)
    first = 10
    w.one_page(b"/Resources<</Properties 4 0 R>>")
    w.obj(4, b"[%d 0 R %d 0 R]" % (first, first + count - 1))
    for n in range(first, first + count):
        w.obj(n, b"<</Kind/Small/Value %d/Next %d 0 R>>" % (n, n + 1 if n + 1 < first + count else first))
    w.close_with_blank_table(1, first + count)


def tiny_objects(count, path):
    # About 23 bytes an object: the most objects a source of its size holds.
    w = Writer(path)
    first = 10
    w.one_page()
    for n in range(first, first + count):
        w.offsets[n] = w.written
        w.write(b"%d 0 obj %d endobj\n" % (n, n & 7))
    w.close_with_blank_table(1, first + count, table=False)


def object_stream_pages(count, path):
    # Catalog and node stand plain; the pages, 100 to an object stream.
    w = Writer(path)
    first_page = 10
    per_stream = 100
    kids = b" ".join(b"%d 0 R" % (first_page + i) for i in range(count))
    w.obj(1, b"<</Type/Catalog/Pages 2 0 R>>")
    w.obj(2, b"<</Type/Pages/Count %d/Kids[%s]>>" % (count, kids))
    w.obj(3, b"<</Length 0>>", b"")
    number = first_page + count
    streams = []
    for start in range(0, count, per_stream):
        numbers = range(first_page + start, first_page + min(count, start + per_stream))
        bodies = [b"<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 3 0 R>>" for _ in numbers]
        index, place = [], 0
        for n, body in zip(numbers, bodies):
            index.append(b"%d %d" % (n, place))
            place += len(body) + 1
        head = b" ".join(index) + b"\n"
        data = zlib.compress(head + b"\n".join(bodies) + b"\n")
        w.obj(number, b"<</Type/ObjStm/N %d/First %d/Filter/FlateDecode/Length %d>>"
              % (len(bodies), len(head), len(data)), data)
        streams.append(number)
        number += 1
    # The cross-reference stream, its data blanked.
    w.obj(number, b"<</Type/XRef/Size %d/W[1 4 2]/Root 1 0 R/Length %d>>" % (number + 1, 7 * (number + 1)),
          b" " * (7 * (number + 1)))
    w.write(b"startxref\n%d\n%%%%EOF\n" % w.offsets[number])
    w.out.close()


def flate_images(mb, path, crlf=False):
    # 1 MiB images of noise over a smooth ramp: about 2.5 to 1 in Flate.
    rng = random.Random(31)
    side = 591
    raw = bytearray()
    for y in range(side):
        for x in range(side):
            v = (x + y) // 5
            raw += bytes(((v + rng.randrange(2)) & 255, (v * 2) & 255, (v) & 255))
    image = zlib.compress(bytes(raw), 6)
    count = max(1, int(mb * (1 << 20) / len(image)))
    w = Writer(path, crlf)
    first = 10
    kids = b" ".join(b"%d 0 R" % (first + 2 * i) for i in range(count))
    w.obj(1, b"<</Type/Catalog/Pages 2 0 R>>")
    w.obj(2, b"<</Type/Pages/Count %d/Kids[%s]>>" % (count, kids))
    content = b"q 591 0 0 591 10 10 cm /Im0 Do Q"
    w.obj(3, b"<</Length %d>>" % len(content), content)
    for i in range(count):
        page, picture = first + 2 * i, first + 2 * i + 1
        w.obj(page, b"<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 612]/Contents 3 0 R"
              b"/Resources<</XObject<</Im0 %d 0 R>>>>>>" % picture)
        w.obj(picture, b"<</Type/XObject/Subtype/Image/Width %d/Height %d/ColorSpace/DeviceRGB"
              b"/BitsPerComponent 8/Filter/FlateDecode/Length %d>>" % (side, side, len(image)), image)
    w.close_with_blank_table(1, first + 2 * count)


def flate_images_sent_as_text(mb, path):
    # The same with CR LF line ends outside the data: the sign of a transfer
    # as text, after which every compressed stream is inflated to see
    # whether its data was damaged too.
    flate_images(mb, path, crlf=True)


def header_lines(mb, path):
    # Nothing but object headers: the most markers a scan can meet per byte.
    with open(path, "wb") as out:
        out.write(b"%PDF-1.7\n")
        line = b"0 0 obj\n" * 8192
        for _ in range(int(mb * (1 << 20) / len(line))):
            out.write(line)


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    shape, size, path = sys.argv[1], float(sys.argv[2]), sys.argv[3]
    makers = {"small-objects": small_objects, "tiny-objects": tiny_objects, "object-stream-pages": object_stream_pages,
              "flate-images": flate_images, "flate-images-sent-as-text": flate_images_sent_as_text,
              "header-lines": header_lines}
    if shape not in makers:
        sys.exit(__doc__)
    makers[shape](int(size) if shape in ("small-objects", "tiny-objects", "object-stream-pages") else size, path)


if __name__ == "__main__":
    main()
