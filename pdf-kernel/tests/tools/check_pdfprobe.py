#!/usr/bin/env python3
"""Checks what pdfprobe reads against qpdf and pdfinfo: cross-reference
entries, objects, decoded predictor streams and pages of the smoke set and of
qpdf's rewrites of it (classic, object streams, linearized, QDF, an
incremental update), and the recovery of damaged files.

usage: check_pdfprobe.py PDFPROBE"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "resources"))
import make_doc_encoding  # noqa: E402
import pdf_fixtures  # noqa: E402

SMOKE_DIR = "/usr/share/doc/texlive-doc"
SMOKE = ["latex/base/ltnews18.pdf", "latex/base/ltnews11.pdf", "latex/base/lppl.pdf", "latex/amsmath/amsldoc.pdf",
         "generic/ltxcmds/ltxcmds.pdf"]
TIMEOUT = 60
# pdfprobe's exit status for a file that does not open.
NOT_OPENED = 1

FAILURES = []

# Damaged files whose objects are not compared with qpdf's, and why.
OBJECTS_DIFFER = {
    # Object numbers above 8,388,607 are damage here; qpdf keeps them.
    "huge_object_number": "object numbers beyond the cap",
    # An object whose value is a reference to an object that refers back:
    # qpdf shows its own resolution of the loop.
    "reference_loop": "a loop of references",
}


def fail(what):
    FAILURES.append(what)
    print("FAIL:", what)


def run(args, **kw):
    return subprocess.run(args, capture_output=True, timeout=TIMEOUT, **kw)


def probe(tool, *args):
    r = run([tool, *args])
    if r.returncode != 0:
        raise RuntimeError(f"pdfprobe {' '.join(args)}: {r.returncode} {r.stderr.decode(errors='replace')}")
    return r.stdout


def pdfdoc_code(byte):
    return make_doc_encoding.code(byte)


def text_forms(data):
    """The texts a string of bytes may stand for in qpdf's "u:" form."""
    forms = []
    if data[:2] == b"\xfe\xff":
        forms.append(data[2:].decode("utf-16-be", errors="replace"))
    if data[:3] == b"\xef\xbb\xbf":
        forms.append(data[3:].decode("utf-8", errors="replace"))
    forms.append("".join(chr(pdfdoc_code(b)) if pdfdoc_code(b) else "\ufffd" for b in data))
    # qpdf keeps bytes without a document-encoding character as themselves.
    forms.append("".join(chr(pdfdoc_code(b) or b) for b in data))
    return forms


def unescape_name(name):
    return re.sub(r"#([0-9a-fA-F]{2})", lambda m: chr(int(m.group(1), 16)), name)


def same(ours, theirs):
    """Kind and value of pdfprobe's JSON against qpdf's JSON v2."""
    if isinstance(theirs, bool) or theirs is None:
        return ours is theirs
    if isinstance(theirs, int):
        return isinstance(ours, int) and not isinstance(ours, bool) and ours == theirs
    if isinstance(theirs, float):
        return isinstance(ours, (int, float)) and abs(ours - theirs) <= 1e-6 * max(1.0, abs(theirs))
    if isinstance(theirs, str):
        if not isinstance(ours, str):
            return False
        if theirs.startswith("/"):
            return unescape_name(ours) == unescape_name(theirs)
        if theirs.startswith("u:") or theirs.startswith("b:"):
            if not ours.startswith("b:"):
                return False
            data = bytes.fromhex(ours[2:])
            if theirs.startswith("b:"):
                return data == bytes.fromhex(theirs[2:])
            return theirs[2:] in text_forms(data)
        return ours == theirs  # references
    if isinstance(theirs, list):
        return isinstance(ours, list) and len(ours) == len(theirs) and all(map(same, ours, theirs))
    if isinstance(theirs, dict):
        if not isinstance(ours, dict):
            return False
        if "stream" in theirs:
            return "stream" in ours and same(ours["stream"]["dict"], theirs["stream"]["dict"])
        keys_o = {unescape_name(k): v for k, v in ours.items()}
        keys_t = {unescape_name(k): v for k, v in theirs.items()}
        return keys_o.keys() == keys_t.keys() and all(same(keys_o[k], keys_t[k]) for k in keys_t)
    return False


def qpdf_objects(path):
    r = run(["qpdf", "--json=2", "--json-key=qpdf", path])
    data = json.loads(r.stdout)
    objects = {}
    for key, value in data["qpdf"][1].items():
        m = re.match(r"obj:(\d+) (\d+) R", key)
        if m:
            objects[(int(m.group(1)), int(m.group(2)))] = value["stream"] if "stream" in value else value["value"]
    return objects


def check_xref(tool, path, label):
    ours = probe(tool, "xref", path).decode().splitlines()
    theirs = run(["qpdf", "--show-xref", path]).stdout.decode().splitlines()
    if ours != theirs:
        fail(f"{label}: xref differs ({len(ours)} lines, qpdf {len(theirs)})")


def check_objects(tool, path, label):
    ours = {}
    for line in probe(tool, "objects", path).decode().splitlines():
        head, _, text = line.partition(": ")
        n, g = head.split()
        ours[(int(n), int(g))] = json.loads(text)
    theirs = qpdf_objects(path)
    for key, value in theirs.items():
        mine = ours.get(key)
        if isinstance(value, dict) and "dict" in value:
            value = {"stream": value}
        if mine is None or not same(mine, value):
            fail(f"{label}: object {key[0]} {key[1]} differs: {json.dumps(mine)[:200]} / {json.dumps(value)[:200]}")
            return


def check_pages(tool, path, label):
    ours = probe(tool, "pages", path).decode().splitlines()
    count = int(ours[0].split()[1])
    info = run(["pdfinfo", "-box", "-f", "1", "-l", str(max(count, 1)), path]).stdout.decode()
    theirs_count = int(re.search(r"^Pages:\s+(\d+)", info, re.M).group(1))
    if count != theirs_count:
        fail(f"{label}: {count} pages, pdfinfo {theirs_count}")
        return
    boxes = {}
    for line in ours[1:]:
        m = re.match(r"Page (\d+) (\w+): (.*)", line)
        boxes[(int(m.group(1)), m.group(2))] = m.group(3).split()
    for m in re.finditer(r"^Page\s+(\d+) (MediaBox|CropBox):\s+(.*)$", info, re.M):
        want = [float(v) for v in m.group(3).split()]
        got = [float(v) for v in boxes[(int(m.group(1)), m.group(2))]]
        if any(abs(a - b) > 0.011 for a, b in zip(want, got)):
            fail(f"{label}: page {m.group(1)} {m.group(2)} {got}, pdfinfo {want}")
            return
    for m in re.finditer(r"^Page\s+(\d+) rot:\s+(\d+)", info, re.M):
        if boxes[(int(m.group(1)), "Rotate")] != [m.group(2)]:
            fail(f"{label}: page {m.group(1)} rotate differs")
            return


def incremental_update(source, target):
    """Appends an update that changes the Info dictionary."""
    data = open(source, "rb").read()
    size = int(re.search(rb"/Size (\d+)", data[data.rindex(b"trailer"):]).group(1))
    start = int(data[data.rindex(b"startxref") + 9:].split()[0])
    root = re.search(rb"/Root (\d+ \d+ R)", data[data.rindex(b"trailer"):]).group(1)
    body = b"\n%d 0 obj\n<< /Title (Updated) >>\nendobj\n" % size
    at = len(data) + 1
    xref = b"xref\n0 1\n0000000000 65535 f \n%d 1\n%010d 00000 n \n" % (size, at)
    trailer = b"trailer\n<< /Size %d /Root %s /Info %d 0 R /Prev %d >>\nstartxref\n%d\n%%%%EOF\n" % (
        size + 1, root, size, start, len(data) + len(body))
    open(target, "wb").write(data + body + xref + trailer)


def smoke_pages(limit=2):
    """(file, page, label) of the first pages of each smoke file; a missing file fails."""
    for name in SMOKE:
        source = os.path.join(SMOKE_DIR, name)
        if not os.path.exists(source):
            fail(f"smoke file {source} missing (texlive-latex-base-doc)")
            continue
        pages = int(run(["qpdf", "--show-npages", source]).stdout)
        for page in range(1, min(pages, limit) + 1):
            yield source, page, f"{os.path.basename(name)} page {page}"


def check_smoke(tool, work):
    if not shutil.which("qpdf") or not shutil.which("pdfinfo"):
        fail("qpdf and pdfinfo are needed")
        return
    for name in SMOKE:
        source = os.path.join(SMOKE_DIR, name)
        if not os.path.exists(source):
            fail(f"smoke file {source} missing (texlive-latex-base-doc)")
            continue
        name = os.path.basename(name)
        classic = os.path.join(work, "classic-" + name)
        run(["qpdf", "--object-streams=disable", source, classic])
        variants = {"original": source, "classic": classic}
        for option, label in (("--object-streams=generate", "objstm"), ("--linearize", "linearized"),
                              ("--qdf", "qdf")):
            target = os.path.join(work, f"{label}-{name}")
            run(["qpdf", option, source, target])
            variants[label] = target
        update = os.path.join(work, "update-" + name)
        incremental_update(classic, update)
        variants["incremental"] = update
        for label, path in variants.items():
            tag = f"{name} {label}"
            check_xref(tool, path, tag)
            check_objects(tool, path, tag)
            check_pages(tool, path, tag)


def check_predictors(tool, work):
    data, expected = pdf_fixtures.predictor_file()
    path = os.path.join(work, "predictors.pdf")
    open(path, "wb").write(data)
    for number, want in expected.items():
        ours = probe(tool, "stream", path, str(number))
        theirs = run(["qpdf", f"--show-object={number}", "--filtered-stream-data", path]).stdout
        if ours != theirs or ours != want:
            fail(f"predictor stream {number}: {len(ours)} bytes, qpdf {len(theirs)}, expected {len(want)}")


def check_hybrid(tool, work):
    path = os.path.join(work, "hybrid.pdf")
    open(path, "wb").write(pdf_fixtures.hybrid())
    check_xref(tool, path, "hybrid")
    check_objects(tool, path, "hybrid")
    check_pages(tool, path, "hybrid")


def opened_by_mutool(path):
    """Whether mutool finds a page tree in the file (after its own repair)."""
    if not shutil.which("mutool"):
        return False
    r = subprocess.run(["mutool", "info", path], capture_output=True, timeout=TIMEOUT)
    return any(line.startswith(b"Pages:") for line in r.stdout.splitlines())


def check_damaged(tool, work):
    for name, data in pdf_fixtures.damaged():
        path = os.path.join(work, f"damaged-{name}.pdf")
        open(path, "wb").write(data)
        try:
            r = run([tool, "pages", path])
        except subprocess.TimeoutExpired:
            fail(f"damaged {name}: no answer within {TIMEOUT} s")
            continue
        if r.returncode not in (0, NOT_OPENED):
            fail(f"damaged {name}: exit status {r.returncode}")
            continue
        theirs = run(["qpdf", "--show-npages", path])
        if r.returncode == 0:
            count = int(r.stdout.decode().splitlines()[0].split()[1])
            if theirs.returncode not in (0, 3) and opened_by_mutool(path):
                continue  # the scan reaches a catalog where qpdf finds no trailer, as mutool does
            if theirs.returncode not in (0, 3) or int(theirs.stdout.split()[0]) != count:
                fail(f"damaged {name}: {count} pages, qpdf {theirs.stdout.decode().strip()}")
            elif name not in OBJECTS_DIFFER:
                check_xref(tool, path, f"damaged {name}")
                check_objects(tool, path, f"damaged {name}")


def report():
    """The exit status of a check script: 1 after failures."""
    if FAILURES:
        print(f"{len(FAILURES)} failures")
        return 1
    print("all checks passed")
    return 0


def main():
    tool = sys.argv[1]
    with tempfile.TemporaryDirectory() as work:
        check_predictors(tool, work)
        check_damaged(tool, work)
        check_hybrid(tool, work)
        check_smoke(tool, work)
    return report()


if __name__ == "__main__":
    sys.exit(main())
