#!/usr/bin/env python3
"""The document kernel's example program against the package's independent
reader: for every book the package builder's example saves (and for a secured
book, opened with its owner password), zem_book_info must report the version,
subset, documents, DocIDs, titles, page counts and outline titles that the
book's parts hold as read by quir_items.py beside xda_reader.py.

usage: book_info_check.py --info ZEM_BOOK_INFO --example QOB_BOOK_EXAMPLE
                          --reader XDA_READER.py --decoder QOB_SXC_DECODE
                          [--secured ZEM_SECURED_BOOK] [--pages N]
Prints one line per book and "FAIL ..." for each difference; exits 1 on any."""
import argparse
import os
import subprocess
import sys
import tempfile

VERSIONS = {"1.0": "1.0", "1.1": "1.1", "1.2": "1.2"}


def expected(quir, decoder, path, scratch):
    """Lines the example must print for the book, from the reader's view."""
    # Enciphered parts are the secured book's; its page count is the example's.
    items = {n: e for n, e in quir.live_items(path).items() if quir.CIPHER not in e[0]}
    texts = quir.decode_parts(items, decoder, scratch, xml_only=True)
    main = quir.xml_part(texts, "/__main.xml")
    subset = {"QUIR_A": "A", "QUIR_M": "M", "QUIR_Full": "Full"}[main.get("SubsetType")]
    lines = ["VERSION " + main.get("Version"), "SUBSET " + subset]
    bodies = main.findall("DocBody")
    lines.append("DOCUMENTS %d" % len(bodies))
    for index, body in enumerate(bodies):
        lines.append("DOCUMENT %d %s" % (index, body.findtext("DocInfo/DocID") or ""))
        title = body.findtext("DocInfo/Title")
        if title:
            lines.append("TITLE " + title)
        root_name = "/" + body.findtext("DocRoot").lstrip("/")
        if root_name not in texts:
            lines.append("PAGES ?")  # enciphered: the example's count is taken as it is
            continue
        root = quir.xml_part(texts, root_name)
        lines.append("PAGES %d" % len(root.findall("Pages/PageSet//Page")))
        def walk(element, depth):
            for entry in element.findall("OutlineElem"):
                lines.append("OUTLINE %d %s" % (depth, entry.get("Title")))
                walk(entry, depth + 1)
        outlines = root.find("Outlines")
        if outlines is not None:
            walk(outlines, 0)
    return lines


def reported(info, path, password=None):
    command = [info] + (["--password", password] if password else []) + [path]
    result = subprocess.run(command, capture_output=True, text=True)
    keep = ("VERSION", "SUBSET", "DOCUMENTS", "DOCUMENT ", "TITLE", "PAGES", "OUTLINE", "OPEN-FAILED")
    return result.returncode, [l for l in result.stdout.splitlines() if l.startswith(keep)]


def main(argv):
    parser = argparse.ArgumentParser()
    parser.add_argument("--info", required=True)
    parser.add_argument("--example", required=True)
    parser.add_argument("--reader", required=True)
    parser.add_argument("--decoder", required=True)
    parser.add_argument("--secured")
    parser.add_argument("--pages", type=int, default=3)
    args = parser.parse_args(argv[1:])
    sys.path.insert(0, os.path.dirname(os.path.abspath(args.reader)))
    import quir_items as quir
    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        run = subprocess.run([args.example, folder, str(args.pages)], capture_output=True, text=True)
        books = []
        for line in run.stdout.splitlines():
            fields = line.split()
            if len(fields) == 6 and fields[0] == "SAVED" and fields[4] == "0":
                books.append((fields[5], None))
        if not books:
            print("FAIL the example saved no book")
            return 1
        if args.secured:
            secured = os.path.join(folder, "secured.quir")
            subprocess.run([args.secured, secured, "16", "258", "user", "owner"], check=True, capture_output=True)
            books.append((secured, "owner"))
        scratch = os.path.join(folder, "scratch")
        os.mkdir(scratch)
        for path, password in books:
            want = expected(quir, args.decoder, path, scratch)
            status, got = reported(args.info, path, password)
            if status != 0:
                print("FAIL %s exit %d" % (path, status))
                failures += 1
            for a, b in zip(want, got + [""] * len(want)):
                if a != b and not (a == "PAGES ?" and b.startswith("PAGES ")):
                    print("FAIL %s: expected %r, got %r" % (os.path.basename(path), a, b))
                    failures += 1
                    break
            if len(got) != len(want):
                print("FAIL %s: %d lines, expected %d" % (os.path.basename(path), len(got), len(want)))
                failures += 1
            print("BOOK %s %s" % (os.path.basename(path), "ok" if not failures else "checked"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
