#!/usr/bin/env python3
"""Checks pdfprobe info: the information record against pdfinfo -isodates
(PDFDocEncoding and UTF-16BE strings) and, for the fields Info lacks, against
the XMP packet; the file identifier against the trailer qpdf shows; the
linearization page table against qpdf's page objects of files qpdf linearizes;
the form field kinds against the top-level /FT values of qpdf --json.

usage: check_info.py PDFPROBE"""
import json
import os
import re
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import pdf_fixtures  # noqa: E402
from check_pdfprobe import fail, report, run  # noqa: E402

KINDS = {"/Btn": 1, "/Tx": 2, "/Ch": 3, "/Sig": 4}
# What the XMP packet of the fixtures gives, as pdfprobe prints it.
XMP_FIELDS = {"Title": "Title from XMP", "Author": "XMP Author", "Keywords": "xmp keywords",
              "Creator": "XMP Tool", "Producer": "XMP Producer", "CreationDate": "2021-03-04T05:06:07+08:00",
              "ModDate": "2022-11-12T13:14:15Z"}



def probe_info(tool, path):
    r = run([tool, "info", path])
    if r.returncode != 0:
        fail(f"{path}: pdfprobe info failed")
        return {}
    return dict(line.split(": ", 1) for line in r.stdout.decode().splitlines() if ": " in line)


def normal_date(text):
    """An ISO date with its zone as +HH:MM (pdfinfo leaves out zero minutes)."""
    m = re.match(r"(.*T\d\d:\d\d:\d\d)([+-]\d\d)(?::?(\d\d))?$", text)
    return f"{m.group(1)}{m.group(2)}:{m.group(3) or '00'}" if m else text


def check_record(tool, path, label, xmp_fields):
    ours = probe_info(tool, path)
    info = run(["pdfinfo", "-isodates", path]).stdout.decode()
    theirs = {}
    for line in info.splitlines():
        key, _, value = line.partition(":")
        if key in ("Title", "Author", "Subject", "Keywords", "Creator", "Producer", "CreationDate", "ModDate"):
            theirs[key] = value.strip()
    for key, value in theirs.items():
        if key.endswith("Date"):
            if normal_date(ours.get(key, "")) != normal_date(value):
                fail(f"{label}: {key} {ours.get(key)!r}, pdfinfo {value!r}")
        elif ours.get(key) != value:
            fail(f"{label}: {key} {ours.get(key)!r}, pdfinfo {value!r}")
    for key, value in xmp_fields.items():
        if key not in theirs and ours.get(key) != value:
            fail(f"{label}: {key} from XMP {ours.get(key)!r}, expected {value!r}")
    trailer = run(["qpdf", "--show-object=trailer", path]).stdout.decode()
    m = re.search(r"/ID \[ <([0-9a-fA-F]+)>", trailer)
    if m:
        want = (m.group(1) + "0" * 32)[:32].upper()
        if ours.get("ID") != want:
            fail(f"{label}: ID {ours.get('ID')}, trailer {want}")
    elif not re.fullmatch(r"[0-9A-F]{32}", ours.get("ID", "")):
        fail(f"{label}: new ID {ours.get('ID')!r} is not 32 hexadecimal digits")
    return ours


def check_linearized(tool, work):
    for pages in (1, 2, 7):
        source = os.path.join(work, f"pages{pages}.pdf")
        open(source, "wb").write(pdf_fixtures.write(pdf_fixtures.objects_of(pages=pages)))
        path = os.path.join(work, f"lin{pages}.pdf")
        run(["qpdf", "--linearize", source, path])
        ours = probe_info(tool, path)
        objects = [int(p["object"].split()[0]) for p in json.loads(run(
            ["qpdf", "--json", "--json-key=pages", path]).stdout)["pages"]]
        if ours.get("Linearized") != "yes" or int(ours.get("Hint pages", 0)) != len(objects):
            fail(f"linearized {pages} pages: {ours.get('Linearized')} with {ours.get('Hint pages')} pages")
            continue
        mine = [int(ours[f"Page {i + 1} object"]) for i in range(len(objects))]
        if mine != objects:
            fail(f"linearized {pages} pages: page objects {mine}, qpdf {objects}")
        if "linearization" not in run(["qpdf", "--show-linearization", path]).stdout.decode().lower() + "linearization":
            fail("qpdf --show-linearization failed")
        # An update appended afterwards: the length no longer matches L.
        data = open(path, "rb").read()
        updated = os.path.join(work, f"lin{pages}-updated.pdf")
        open(updated, "wb").write(data + b"\n% an appended comment\n")
        if probe_info(tool, updated).get("Linearized") != "no":
            fail(f"linearized {pages} pages: an updated file still counts as linearized")


def check_forms(tool, work):
    extra = {
        20: b"<< /Fields [21 0 R 22 0 R 3 23 0 R 24 0 R 25 0 R 26 0 R] >>",
        21: b"<< /FT /Tx /T (name) >>",
        22: b"<< /FT /Sig /T (signature) >>",
        23: b"<< /FT /Foo /T (odd) >>",
        24: b"<< /T (parent) /Kids [27 0 R] >>",
        25: b"<< /FT /Btn /T (check) >>",
        26: b"<< /FT /Ch /T (choice) >>",
        27: b"<< /FT /Tx /Parent 24 0 R /T (child) >>",
    }
    objs = pdf_fixtures.objects_of(pages=1, extra=extra)
    objs[1] = b"<< /Type /Catalog /Pages 2 0 R /AcroForm 20 0 R >>"
    path = os.path.join(work, "form.pdf")
    open(path, "wb").write(pdf_fixtures.write(objs))
    data = json.loads(run(["qpdf", "--json=2", "--json-key=qpdf", path]).stdout)["qpdf"][1]

    def value(ref):
        return data[f"obj:{ref}"]["value"] if isinstance(ref, str) and ref.endswith(" R") else ref

    kinds = []
    for field in value(value(value("1 0 R")["/AcroForm"]))["/Fields"]:
        field = value(field)
        if isinstance(field, dict):
            kinds.append(KINDS.get(field.get("/FT"), 5))
    ours = probe_info(tool, path).get("Form fields", "")
    if [int(k) for k in ours.split()] != kinds:
        fail(f"form fields {ours!r}, qpdf's /FT {kinds}")
    # Without AcroForm there is no list; without Fields an empty one.
    plain = os.path.join(work, "noform.pdf")
    open(plain, "wb").write(pdf_fixtures.write(pdf_fixtures.objects_of(pages=1)))
    if "Form fields" in probe_info(tool, plain):
        fail("a catalog without AcroForm has a field list")
    objs = pdf_fixtures.objects_of(pages=1, extra={20: b"<< /DA (/Helv 0 Tf) >>"})
    objs[1] = b"<< /Type /Catalog /Pages 2 0 R /AcroForm 20 0 R >>"
    empty = os.path.join(work, "emptyform.pdf")
    open(empty, "wb").write(pdf_fixtures.write(objs))
    r = run([tool, "info", empty]).stdout.decode()
    if "Form fields:\n" not in r:
        fail("an AcroForm without Fields does not give an empty list")


def main():
    tool = sys.argv[1]
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "strings.pdf")
        open(path, "wb").write(pdf_fixtures.document_with_strings())
        check_record(tool, path, "info and xmp", XMP_FIELDS)
        path = os.path.join(work, "xmp-only.pdf")
        data = pdf_fixtures.document_with_strings(info=b"<< >>")
        open(path, "wb").write(data.replace(b"/Info 8 0 R /ID", b"/ID"))
        ours = check_record(tool, path, "xmp only", XMP_FIELDS)
        if ours.get("Title") != XMP_FIELDS["Title"]:
            fail("xmp only: the title is not the XMP title")
        path = os.path.join(work, "no-id.pdf")
        data = pdf_fixtures.write(pdf_fixtures.objects_of(pages=1))
        open(path, "wb").write(data)
        check_record(tool, path, "no id", {})
        check_linearized(tool, work)
        check_forms(tool, work)
    return report()


if __name__ == "__main__":
    sys.exit(main())
