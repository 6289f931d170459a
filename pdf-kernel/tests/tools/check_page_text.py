#!/usr/bin/env python3
"""Checks the page text of text-capture runs: pdfprobe text against
pdftotext -raw (similarity of at least 0.98 per page once white space is
removed), pdfprobe find against PyMuPDF's search_for (x edges within 1 pt,
vertical ranges overlapping), and simplified and traditional Chinese forms
(converted by opencc) finding each other. Exits 77 (skipped) while no page
yields any text.

usage: check_page_text.py PDFPROBE"""
import difflib
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import pdf_fixtures  # noqa: E402
from check_pdfprobe import FAILURES, SMOKE, SMOKE_DIR, fail, report, run  # noqa: E402

SKIPPED = 77
PAGES = 2  # pages of each file compared
SIMILARITY = 0.98


def chinese_fixture(work, name, text):
    """One line of CJK text in an embedded subset, written by cairo."""
    path = os.path.join(work, name + ".pdf")
    error = pdf_fixtures.cairo_text(path, text, 400, 200)
    if error is not None:
        fail(f"cairo fixture {name}: {error}")
        return None
    return path


def squeeze(text):
    return "".join(text.split())


def page_count(path):
    import fitz
    with fitz.open(path) as doc:
        return doc.page_count


def probe_text(tool, path, page):
    r = run([tool, "text", path, str(page)])
    if r.returncode != 0:
        fail(f"pdfprobe text {path} {page}: status {r.returncode}")
        return ""
    return r.stdout.decode("utf-8", "replace")


def raw_text(path, page):
    r = run(["pdftotext", "-q", "-raw", "-f", str(page), "-l", str(page), path, "-"])
    return r.stdout.decode("utf-8", "replace")


def check_page_text(label, got, want):
    got, want = squeeze(got), squeeze(want)
    ratio = difflib.SequenceMatcher(None, got, want, autojunk=False).ratio() if got or want else 1.0
    if ratio < SIMILARITY:
        fail(f"{label}: similarity {ratio:.3f} to pdftotext -raw")


def probe_find(tool, path, pattern, *flags):
    r = run([tool, "find", path, pattern, *flags])
    if r.returncode != 0:
        fail(f"pdfprobe find {path} {pattern!r}: status {r.returncode}")
        return []
    rects = []
    for line in r.stdout.decode().splitlines():
        page, x0, y0, x1, y1 = line.split()
        # Page space runs up from the top edge; PyMuPDF's runs down.
        rects.append((int(page), float(x0), -float(y0), float(x1), -float(y1)))
    return rects


def same_rect(a, b):
    if a[0] != b[0] or abs(a[1] - b[1]) > 1 or abs(a[3] - b[3]) > 1:
        return False
    overlap = min(a[4], b[4]) - max(a[2], b[2])
    return overlap >= 0.5 * min(a[4] - a[2], b[4] - b[2])


def check_find(tool, path, words):
    import fitz
    with fitz.open(path) as doc:
        for word in words:
            want = []
            for number in range(1, min(doc.page_count, PAGES) + 1):
                for r in doc[number - 1].search_for(word):
                    want.append((number, r.x0, r.y0, r.x1, r.y1))
            got = [g for g in probe_find(tool, path, word) if g[0] <= PAGES]
            label = f"{os.path.basename(path)} find {word!r}"
            if len(got) != len(want):
                fail(f"{label}: {len(got)} rectangles, PyMuPDF {len(want)}")
                continue
            for w in want:
                if not any(same_rect(g, w) for g in got):
                    fail(f"{label}: no rectangle near PyMuPDF's {w}")
                    break


def pick_words(text, count=3):
    """Long words of the page, each met once in its text."""
    words = re.findall(r"[A-Za-z]{6,}", text)
    single = [w for w in dict.fromkeys(words) if len(re.findall(w, text, re.IGNORECASE)) == 1]
    return single[:count]


def opencc(config, text):
    return subprocess.run(["opencc", "-c", config], input=text, capture_output=True, text=True,
                          check=True).stdout.strip()


def check_variants(tool, work):
    """A simplified pattern finds the traditional form and the other way round."""
    for name, text, word, config, mode in (("traditional", "中國人民銀行", "銀行", "t2s", "1"),
                                           ("simplified", "中国人民银行", "银行", "s2t", "2")):
        path = chinese_fixture(work, name, text)
        if path is None:
            continue
        other = opencc(config, word)
        if other == word:
            fail(f"opencc -c {config} left {word} unchanged")
            continue
        if not probe_find(tool, path, other, f"--variant={mode}"):
            fail(f"{name}: {other} with variant {mode} does not find {word}")
        if probe_find(tool, path, other):
            fail(f"{name}: {other} without a variant finds {word}")


def main():
    tool = sys.argv[1]
    with tempfile.TemporaryDirectory() as work:
        files = [os.path.join(SMOKE_DIR, name) for name in SMOKE]
        files = [f for f in files if os.path.exists(f)]
        for name, text in (("cjk_text", "你好，世界 ABC 中文字体"),):
            path = chinese_fixture(work, name, text)
            if path:
                files.append(path)
        pages = []
        for path in files:
            for number in range(1, min(page_count(path), PAGES) + 1):
                pages.append((path, number, probe_text(tool, path, number)))
        if not any(squeeze(text) for _, _, text in pages) and not FAILURES:
            print("SKIP: no page yields text yet")
            return SKIPPED
        for path, number, text in pages:
            want = raw_text(path, number)
            check_page_text(f"{os.path.basename(path)} page {number}", text, want)
        for path in files:
            check_find(tool, path, pick_words(raw_text(path, 1)))
        check_variants(tool, work)
    return report()


if __name__ == "__main__":
    sys.exit(main())
