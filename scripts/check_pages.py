#!/usr/bin/env python3
"""The page-text check over written PDFs: no two words of a page may lie over each other.

Reads each PDF's word boxes with pdftotext -bbox (poppler-utils) and lists, per file and page,
every pair of words whose boxes meet by more than the touch of a descender on the next line's
ascender. Exits 1 when any pair meets, 2 when a file cannot be read.
Usage: scripts/check_pages.py FILE.pdf...
"""
import html
import re
import subprocess
import sys

WORD = re.compile(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">(.*?)</word>')
# Points: a glyph box is the font's ascent to descent, so rows a line apart touch a little; a real
# overprint covers a good part of the smaller box's height and more than a hair of its width.
X_SLACK = 0.3
Y_SHARE = 0.35


def pages(pdf):
    out = subprocess.run(["pdftotext", "-bbox", pdf, "-"], capture_output=True, text=True, check=False)
    if out.returncode != 0:
        raise RuntimeError(f"{pdf}: pdftotext falhou: {out.stderr.strip()}")
    for body in out.stdout.split("<page ")[1:]:
        yield [(float(a), float(b), float(c), float(d), html.unescape(t)) for a, b, c, d, t in WORD.findall(body)]


def faults(words):
    words = sorted(words, key=lambda w: w[1])
    for i, a in enumerate(words):
        for b in words[i + 1:]:
            if b[1] >= a[3]:
                break
            dy = min(a[3], b[3]) - max(a[1], b[1])
            dx = min(a[2], b[2]) - max(a[0], b[0])
            if dx > X_SLACK and dy > Y_SHARE * min(a[3] - a[1], b[3] - b[1]):
                yield f'"{a[4]}" ({a[0]:.1f}..{a[2]:.1f}, y {a[1]:.1f}) sobre "{b[4]}" ({b[0]:.1f}..{b[2]:.1f}, y {b[1]:.1f})'


def main(files):
    bad = 0
    for pdf in files:
        try:
            n = 0
            for n, words in enumerate(pages(pdf), 1):
                for f in faults(words):
                    bad += 1
                    print(f"{pdf}, página {n}: {f}")
            print(f"{pdf}: {n} páginas verificadas")
        except (OSError, RuntimeError) as e:
            print(e, file=sys.stderr)
            return 2
    print(f"{bad} textos sobrepostos")
    return 1 if bad else 0


if __name__ == "__main__":
    if len(sys.argv) < 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1:]))
