#!/usr/bin/env python3
"""Independent check of the built message tables against their UTF-8 source.

Usage: check_tables.py <messages.tsv> <dump>

The dump holds one line per entry: index, the English bytes in hex and the
Chinese bytes in hex, tab-separated (written by the C++ test from the library's
lookups). Each text must decode strictly as GBK to exactly the source text.
Prints every mismatch and exits 1 when there is one.
"""
import sys

UNESCAPE = {"n": "\n", "r": "\r", "t": "\t", "\\": "\\"}


def source_text(field):
    out, rest = [], iter(field)
    for ch in rest:
        out.append(UNESCAPE[next(rest)] if ch == "\\" else ch)
    return "".join(out)


def main(tsv_path, dump_path):
    source = {}
    with open(tsv_path, encoding="utf-8") as tsv:
        for line in tsv.read().split("\n"):
            if line and not line.startswith("#"):
                index, english, chinese = line.split("\t")
                source[int(index)] = (source_text(english), source_text(chinese))
    built = {}
    with open(dump_path, encoding="ascii") as dump:
        for line in dump.read().split("\n"):
            if line:
                index, english, chinese = line.split("\t")
                built[int(index)] = (bytes.fromhex(english), bytes.fromhex(chinese))
    faults = []
    if sorted(source) != list(range(639)) or sorted(built) != list(range(639)):
        faults.append(f"entries: source {len(source)}, built {len(built)}, expected 0..638")
    for index in sorted(set(source) & set(built)):
        for language, expected, data in zip(("English", "Chinese"), source[index], built[index]):
            try:
                text = data.decode("gbk")
            except UnicodeDecodeError as error:
                faults.append(f"{language} entry {index}: not GBK ({error})")
                continue
            if text != expected:
                faults.append(f"{language} entry {index}: {text!r} != source {expected!r}")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
