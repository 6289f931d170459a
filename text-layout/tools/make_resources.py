#!/usr/bin/env python3
"""Writes the resource files of the block text layout from Debian data.

Usage:
  make_resources.py hyphen <hyph_en_US.dic> <hyph_de_DE.dic> <out-dir>
  make_resources.py guess <Blocks.txt> <out-dir> --en <texts...> --de <texts...>

hyphen: <out-dir>/en.pattern, en.pattern.exception and de.pattern. The English
exceptions are the whole-word patterns of the dictionary (".as9s8o9c8i8a8te."
is as-so-ciate); the German patterns are the dictionary's general level (the
one after NEXTLEVEL; the level before it lists compound parts).

guess: <out-dir>/Blocks.txt (the Basic Multilingual Plane blocks, with the Latin
supplements named "Extended Latin") and one trigram profile per language: the
300 most frequent letter triples of the texts, valued by rank (0 the most
frequent) and sorted by trigram.
"""
import gzip
import os
import re
import sys
from collections import Counter

BOM = "\ufeff"


def write_text(path, lines):
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8", newline="\n") as f:
        f.write(BOM + "\n".join(lines) + "\n")
    os.replace(tmp, path)


def read_dic(path):
    with open(path, "rb") as f:
        raw = f.read()
    first, _, _ = raw.partition(b"\n")
    encoding = first.strip().decode("ascii").lower() or "utf-8"
    encoding = {"iso8859-1": "latin-1"}.get(encoding, encoding)
    return raw.decode(encoding).splitlines()[1:]


PATTERN = re.compile(r"^[^\s/=,#%]+$")


def dic_patterns(lines):
    """Yields (level, pattern) for the plain Liang patterns of a hyphen dictionary."""
    level = 0
    for line in lines:
        token = line.strip()
        if token == "NEXTLEVEL":
            level += 1
            continue
        if not token or token[0] in "#%" or re.match(r"^[A-Z]{4,}", token):
            continue
        token = token.split()[0]
        if PATTERN.match(token) and any(not c.isdigit() for c in token):
            yield level, token


EXCEPTION = re.compile(r"^\.([^\d.][89]?)+\.$")


def exception_word(pattern):
    """as-so-ciate for .as9s8o9c8i8a8te.; None for other patterns."""
    if not EXCEPTION.match(pattern) or "8" not in pattern:
        return None
    word = ""
    for c in pattern[1:-1]:
        if c == "9":
            word += "-"
        elif c != "8":
            word += c
    return word


def utf16_key(text):
    return text.encode("utf-16-be")


def make_hyphen(en_dic, de_dic, out):
    os.makedirs(out, exist_ok=True)
    en = [p for _, p in dic_patterns(read_dic(en_dic))]
    exceptions = sorted({w for w in map(exception_word, en) if w},
                        key=lambda w: utf16_key(w.replace("-", "")))
    de_all = list(dic_patterns(read_dic(de_dic)))
    top = max((level for level, _ in de_all), default=0)
    de = [p for level, p in de_all if level == top]
    header = "; Generated from {} by make_resources.py; do not edit."
    write_text(os.path.join(out, "en.pattern"), [header.format(os.path.basename(en_dic))] + en)
    write_text(os.path.join(out, "en.pattern.exception"),
               [header.format(os.path.basename(en_dic))] + exceptions)
    write_text(os.path.join(out, "de.pattern"), [header.format(os.path.basename(de_dic))] + de)


ESCAPES = {
    r"\(:a": "ä", r"\(:o": "ö", r"\(:u": "ü", r"\(:A": "Ä", r"\(:O": "Ö", r"\(:U": "Ü",
    r"\(ss": "ß", r"\(Bq": "„", r"\(lq": "“", r"\(rq": "”", r"\(dq": "\"", r"\(em": "—",
    r"\(en": "–", r"\-": "-", r"\e": "\\", r"\&": "", r"\ ": " ", r"\|": "", r"\^": "",
}


def plain_text(path):
    """Running text of a plain or gzipped file; roff requests and escapes dropped."""
    opener = gzip.open if path.endswith(".gz") else open
    with opener(path, "rt", encoding="utf-8", errors="replace") as f:
        lines = f.read().splitlines()
    roff = any(line.startswith((".TH", ".SH", '.\\"')) for line in lines[:50])
    words = []
    for line in lines:
        if roff:
            if line.startswith((".", "'")):
                continue
            for k, v in ESCAPES.items():
                line = line.replace(k, v)
            line = re.sub(r"\\f(\[[^\]]*\]|\(..|.)", "", line)
            line = re.sub(r"\\\*?(\[[^\]]*\]|\(..|.)", "", line)
        words.append(line)
    return " ".join(words)


def lower_ascii(text):
    return "".join(chr(ord(c) + 32) if "A" <= c <= "Z" else c for c in text)


def profile(paths, size=300):
    counts = Counter()
    for path in paths:
        text = re.sub(r"\s+", " ", lower_ascii(plain_text(path)))
        for i in range(len(text) - 2):
            tri = text[i:i + 3]
            if "  " in tri or tri[0] in ";#" or not any(c.isalpha() for c in tri):
                continue
            counts[tri] += 1
    ranked = sorted(counts.items(), key=lambda kv: (-kv[1], utf16_key(kv[0])))[:size]
    entries = sorted(((tri, rank) for rank, (tri, _) in enumerate(ranked)),
                     key=lambda e: utf16_key(e[0]))
    return [f"{tri} {rank}" for tri, rank in entries]


BLOCK = re.compile(r"^([0-9A-F]{4})\.\.([0-9A-F]{4});\s*(.+)$")


def block_name(name):
    if name == "Latin-1 Supplement" or name.startswith("Latin Extended"):
        return "Extended Latin"
    if name == "Kangxi Radicals":
        return "KangXi Radicals"
    return name


def make_guess(blocks, out, en, de):
    os.makedirs(out, exist_ok=True)
    lines = ["; Generated from {} by make_resources.py; do not edit.".format(os.path.basename(blocks))]
    with open(blocks, encoding="utf-8") as f:
        for raw in f:
            m = BLOCK.match(raw.strip())
            if m:
                lines.append(f"{m.group(1)}..{m.group(2)}; {block_name(m.group(3))}")
    write_text(os.path.join(out, "Blocks.txt"), lines)
    for lang, paths in (("en", en), ("de", de)):
        note = "; Generated by make_resources.py from " + " ".join(os.path.basename(p) for p in paths)
        write_text(os.path.join(out, lang + ".txt"), [note] + profile(paths))


def main(argv):
    if len(argv) == 5 and argv[1] == "hyphen":
        make_hyphen(argv[2], argv[3], argv[4])
        return 0
    if len(argv) > 3 and argv[1] == "guess" and "--en" in argv and "--de" in argv:
        i, j = argv.index("--en"), argv.index("--de")
        en, de = (argv[i + 1:j], argv[j + 1:]) if i < j else (argv[i + 1:], argv[j + 1:i])
        if not en or not de:
            sys.exit("make_resources.py: no texts for a language")
        make_guess(argv[2], argv[3], en, de)
        return 0
    sys.exit(__doc__)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
