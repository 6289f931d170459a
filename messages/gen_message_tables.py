#!/usr/bin/env python3
"""Writes the C++ source of the two message tables from data/messages.tsv.

Usage: gen_message_tables.py <messages.tsv> <output.cpp>

The source file is UTF-8, one entry a line: index, English text and Chinese
text, separated by tabs; lines starting with '#' are comments. Texts use the
escapes \\n, \\r, \\t and \\\\. Both tables are written as GBK (code page 936)
byte strings; the English texts are ASCII apart from a few punctuation marks,
which GBK carries as well. Any fault in the source stops the build with a
message naming the line.
"""
import os
import sys
import tempfile

MESSAGE_COUNT = 639
ESCAPES = {"n": "\n", "r": "\r", "t": "\t", "\\": "\\"}


class SourceError(Exception):
    pass


def unescape(text, where):
    out = []
    i = 0
    while i < len(text):
        ch = text[i]
        if ch == "\\":
            if i + 1 >= len(text) or text[i + 1] not in ESCAPES:
                raise SourceError(f"{where}: unknown escape in {text!r}")
            out.append(ESCAPES[text[i + 1]])
            i += 2
        else:
            out.append(ch)
            i += 1
    return "".join(out)


def encode(text, where):
    try:
        return text.encode("gbk")
    except UnicodeEncodeError as error:
        raise SourceError(f"{where}: {text[error.start:error.end]!r} has no GBK code") from None


def read_entries(path):
    english, chinese = [], []
    with open(path, encoding="utf-8", newline="\n") as source:
        for number, line in enumerate(source, start=1):
            line = line.rstrip("\n")
            if line.endswith("\r"):
                raise SourceError(f"{path}:{number}: line ends with CR")
            if not line or line.startswith("#"):
                continue
            fields = line.split("\t")
            where = f"{path}:{number}"
            if len(fields) != 3:
                raise SourceError(f"{where}: {len(fields)} fields, expected index, English, Chinese")
            if fields[0] != str(len(english)):
                raise SourceError(f"{where}: index {fields[0]!r}, expected {len(english)}")
            english.append(encode(unescape(fields[1], where), where))
            chinese.append(encode(unescape(fields[2], where), where))
    if len(english) != MESSAGE_COUNT:
        raise SourceError(f"{path}: {len(english)} entries, expected {MESSAGE_COUNT}")
    if english[0] or chinese[0]:
        raise SourceError(f"{path}: entry 0 must be empty")
    return english, chinese


def literal(data):
    # Octal escapes take at most three digits, so a following digit never joins them.
    out = ['"']
    for byte in data:
        if byte in (0x22, 0x5C, 0x3F):  # '"', '\\', '?'
            out.append("\\" + chr(byte))
        elif 0x20 <= byte < 0x7F:
            out.append(chr(byte))
        else:
            out.append(f"\\{byte:03o}")
    out.append('"')
    return "".join(out)


def table(name, entries):
    lines = [f"const char* const {name}[] = {{"]
    for index, data in enumerate(entries):
        lines.append(f"    {literal(data)},  // {index}")
    lines.append("};")
    return lines


def render(english, chinese):
    lines = [
        "// Generated from messages/data/messages.tsv by messages/gen_message_tables.py; do not edit.",
        '#include "MessageTables.h"',
        "",
        "namespace mesloc {",
        "",
    ]
    lines += table("kEnglishMessages", english)
    lines.append("")
    lines += table("kChineseMessages", chinese)
    lines += ["", "}  // namespace mesloc", ""]
    return "\n".join(lines)


def write_beside(path, text):
    folder = os.path.dirname(os.path.abspath(path))
    handle, temporary = tempfile.mkstemp(dir=folder, prefix=".tables-")
    try:
        with os.fdopen(handle, "w", encoding="ascii", newline="\n") as out:
            out.write(text)
        os.replace(temporary, path)
    except BaseException:
        os.unlink(temporary)
        raise


def main(argv):
    if len(argv) != 3:
        print("usage: gen_message_tables.py <messages.tsv> <output.cpp>", file=sys.stderr)
        return 2
    try:
        english, chinese = read_entries(argv[1])
    except (SourceError, UnicodeDecodeError, OSError) as error:
        print(f"gen_message_tables: {error}", file=sys.stderr)
        return 1
    write_beside(argv[2], render(english, chinese))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
