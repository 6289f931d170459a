"""The writers through hul_pdf against qpdf: every output passes qpdf --check
without warnings and mutool reads it; page order, rotation, Kids and Count,
named destinations and form fields as expected; page by page the same
pdftoppm -r 72 renders and the same pdftotext as qpdf's own page selection,
rotation, underlay and rewrite. Usage: check_writer.py HUL_PDF"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

import pikepdf

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import writer_fixtures  # noqa: E402

SMOKE_DIR = "/usr/share/doc/texlive-doc"
SMOKE = ["latex/base/ltnews11.pdf", "latex/base/lppl.pdf", "latex/amsmath/amsldoc.pdf"]
TIMEOUT = 120
FAILURES = []
# Mean absolute difference per channel that two renders of a page may have.
MAX_MEAN_DIFF = 0.5


def fail(what):
    FAILURES.append(what)
    print("FAIL:", what)


def run(args, **kw):
    return subprocess.run(args, capture_output=True, timeout=TIMEOUT, **kw)


def check_clean(path, label):
    done = run(["qpdf", "--check", path], text=True)
    if done.returncode != 0 or "WARNING" in done.stdout + done.stderr:
        fail(f"{label}: qpdf --check: {done.returncode} {(done.stdout + done.stderr)[-400:]}")
        return False
    shown = run(["mutool", "show", path, "trailer"], text=True)
    if shown.returncode != 0 or "error" in shown.stderr.lower():
        fail(f"{label}: mutool show: {shown.stderr[-300:]}")
        return False
    return True


def page_count(path):
    return int(run(["qpdf", "--show-npages", path], text=True).stdout.strip() or 0)


def render(path, page, out_prefix):
    run(["pdftoppm", "-r", "72", "-f", str(page), "-l", str(page), "-singlefile", path, out_prefix])
    with open(out_prefix + ".ppm", "rb") as f:
        return f.read()


def ppm_pixels(data):
    # P6 header: magic, width, height, maxval, each behind white space.
    fields = []
    pos = 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    return int(fields[1]), int(fields[2]), data[pos + 1:]


def compare_renders(ours, ref, label, folder):
    n = page_count(ref)
    if page_count(ours) != n:
        fail(f"{label}: {page_count(ours)} pages, qpdf's has {n}")
        return
    for page in range(1, n + 1):
        a = render(ours, page, os.path.join(folder, "a"))
        b = render(ref, page, os.path.join(folder, "b"))
        wa, ha, pa = ppm_pixels(a)
        wb, hb, pb = ppm_pixels(b)
        if (wa, ha) != (wb, hb):
            fail(f"{label} page {page}: size {wa}x{ha}, qpdf's {wb}x{hb}")
            continue
        if pa != pb:
            diff = sum(abs(x - y) for x, y in zip(pa, pb)) / max(len(pa), 1)
            if diff > MAX_MEAN_DIFF:
                fail(f"{label} page {page}: renders differ (mean {diff:.3f})")
        ta = run(["pdftotext", "-f", str(page), "-l", str(page), ours, "-"]).stdout
        tb = run(["pdftotext", "-f", str(page), "-l", str(page), ref, "-"]).stdout
        if ta != tb:
            fail(f"{label} page {page}: text {ta[:60]!r}, qpdf's {tb[:60]!r}")


def hul(tool, *args):
    done = run([tool, *args], text=True)
    if done.returncode != 0:
        fail(f"hul_pdf {' '.join(args)}: {done.returncode} {done.stderr[-300:]}")
        return False
    return True


def qpdf(*args):
    done = run(["qpdf", *args], text=True)
    if done.returncode not in (0, 3):
        fail(f"qpdf {' '.join(args)}: {done.stderr[-300:]}")
        return False
    return True


def json_of(path):
    return json.loads(run(["qpdf", "--json", path], text=True).stdout)


def dest_names(path):
    with pikepdf.open(path) as pdf:
        if "/Names" not in pdf.Root or "/Dests" not in pdf.Root.Names:
            return {}
        tree = pikepdf.NameTree(pdf.Root.Names.Dests)
        pages = {p.objgen: i + 1 for i, p in enumerate(pdf.pages)}
        out = {}
        for key in tree.keys():
            dest = tree[key]
            target = dest[0] if isinstance(dest, pikepdf.Array) and len(dest) else None
            out[str(key)] = pages.get(target.objgen) if isinstance(target, pikepdf.Dictionary) else None
        return out


def field_names(path):
    with pikepdf.open(path) as pdf:
        if "/AcroForm" not in pdf.Root:
            return []
        return [str(f.T) for f in pdf.Root.AcroForm.Fields]


def structure(path):
    with pikepdf.open(path) as pdf:
        root = pdf.Root.Pages
        texts = []
        for i, page in enumerate(pdf.pages):
            texts.append(int(page.obj.get("/Rotate", 0)))
        return len(root.Kids), int(root.Count), texts


def check_modify(tool, folder):
    src = os.path.join(folder, "src.pdf")
    other = os.path.join(folder, "other.pdf")
    writer_fixtures.document(src, pages=5, names=17)
    writer_fixtures.document(other, pages=5, prefix="Other", fields=False, names=3)
    cases = [
        ("keep", ["keep", "3,1-2"], ["--pages", src, "3,1-2", "--"], None),
        ("remove", ["remove", "2", "3"], ["--pages", src, "1,4-z", "--"], None),
        ("insert after", ["insert", other, "2", "--after"], ["--pages", src, "1-2", other, "1-z", src, "3-z", "--"],
         None),
        ("insert before", ["insert", other, "2"], ["--pages", src, "1", other, "1-z", src, "2-z", "--"], None),
        ("replace", ["replace", other, "2", "3", "4"], ["--pages", src, "1", other, "4-5", src, "4-z", "--"], None),
        ("rotate", ["rotate", "1", "2", "90"], ["--rotate=+90:1-2"], None),
        ("rotate back", ["rotate", "2", "2", "-90"], ["--rotate=-90:2"], None),
        ("copy", ["copy"], [], None),
        ("substitute", ["substitute", other, "0,2,0,9,1"],
         ["--pages", src, "1", other, "2", src, "3-4", other, "1", "--"], None),
        ("insert angle", ["insert", other, "1", "--after", "--angle", "180"], None, None),
    ]
    for label, args, ref_args, _ in cases:
        out = os.path.join(folder, "out.pdf")
        ref = os.path.join(folder, "ref.pdf")
        if not hul(tool, "modify", src, out, *args):
            continue
        if not check_clean(out, label):
            continue
        if ref_args is not None:
            if not qpdf(src, *ref_args, ref):
                continue
            compare_renders(out, ref, label, folder)
        kids, count, rotations = structure(out)
        if kids != count or count != page_count(out):
            fail(f"{label}: Kids {kids}, Count {count}")
    # Rotation of the insert-angle case: the second document's pages turned.
    out = os.path.join(folder, "out.pdf")
    if hul(tool, "modify", src, out, "insert", other, "1", "--after", "--angle", "180"):
        _, _, rotations = structure(out)
        expected = [0, 180, 270, 180, 180, 180, 90, 0, 0, 0]
        if rotations != expected:
            fail(f"insert angle: rotations {rotations}, expected {expected}")
    # Named destinations: 17 names of the source kept with their pages.
    if hul(tool, "modify", src, out, "keep", "1-5"):
        names = dest_names(out)
        if len(names) != 17 or names.get("Page-00016") != 2:
            fail(f"keep: named destinations {sorted(names.items())[:4]} ... ({len(names)})")
        if field_names(out) != [f"field{i}" for i in range(1, 6)]:
            fail(f"keep: fields {field_names(out)}")
    if hul(tool, "modify", src, out, "remove", "2", "3"):
        names = dest_names(out)
        if names.get("Page-00001") is not None or names.get("Page-00003") != 2:
            fail(f"remove: destinations of removed pages {names.get('Page-00001')}, {names.get('Page-00003')}")
        if field_names(out) != ["field1", "field4", "field5"]:
            fail(f"remove: fields {field_names(out)}")
    if hul(tool, "modify", src, out, "insert", other, "1", "--after"):
        names = dest_names(out)
        if len(names) != 20:
            fail(f"insert: {len(names)} named destinations, expected 20")
    # Refused: an angle that is no multiple of 90, replacing by too few pages.
    one = os.path.join(folder, "one.pdf")
    writer_fixtures.document(one, pages=1, fields=False)
    for args in (["rotate", "1", "1", "45"], ["replace", one, "2", "3", "1"]):
        done = run([tool, "modify", src, os.path.join(folder, "refused.pdf"), *args])
        if done.returncode == 0 or os.path.exists(os.path.join(folder, "refused.pdf")):
            fail(f"modify {args}: not refused")


def check_names(tool, folder):
    # 257 leaves: 4097 names; UTF-16 names that differ after their first character.
    src = os.path.join(folder, "names.pdf")
    writer_fixtures.document(src, pages=3, names=4095, utf16=True, fields=False)
    out = os.path.join(folder, "names_out.pdf")
    if not hul(tool, "modify", src, out, "keep", "1-3") or not check_clean(out, "names"):
        return
    names = dest_names(out)
    if len(names) != 4097:
        fail(f"names: {len(names)} names, expected 4097")
    if names.get("\u4e2dA") != 1 or names.get("\u4e2dB") != 3:
        fail("names: the two UTF-16 names lost or merged")
    with pikepdf.open(out) as pdf:
        root = pdf.Root.Names.Dests
        if len(root.Kids) != 2 or len(root.Kids[0].Kids) != 16 or len(root.Kids[1].Kids) != 1:
            fail(f"names: root of {len(root.Kids)} kids")
        leaf = root.Kids[0].Kids[0].Kids[0]
        if len(leaf.Names) != 32:
            fail(f"names: first leaf of {len(leaf.Names) // 2} names")


def check_stamp(tool, folder):
    src = os.path.join(folder, "target.pdf")
    wm = os.path.join(folder, "wm.pdf")
    # Pages of the watermark's size, neither turned nor cropped: as qpdf
    # places an underlay.
    writer_fixtures.document(src, pages=3, names=2, plain=True)
    writer_fixtures.watermark(wm)
    out = os.path.join(folder, "stamped.pdf")
    ref = os.path.join(folder, "stamped_ref.pdf")
    if hul(tool, "stamp", src, out, wm, "--first", "2", "--last", "2") and check_clean(out, "stamp"):
        if qpdf(src, "--underlay", wm, "--to=2-2", "--", ref):
            compare_renders(out, ref, "stamp", folder)
        if len(dest_names(out)) != 2 or field_names(out) != ["field1", "field2", "field3"]:
            fail(f"stamp: names {dest_names(out)}, fields {field_names(out)}")
    # Every page, and stamping again over a stamped file replaces the mark.
    again = os.path.join(folder, "stamped2.pdf")
    if hul(tool, "stamp", src, out, wm) and hul(tool, "stamp", out, again, wm) and check_clean(again, "restamp"):
        if qpdf(src, "--underlay", wm, "--repeat=1", "--", ref):
            compare_renders(out, ref, "stamp all", folder)
        with pikepdf.open(out) as a, pikepdf.open(again) as b:
            for pa, pb in zip(a.pages, b.pages):
                if [c.read_bytes() for c in pa.obj.Contents] != [c.read_bytes() for c in pb.obj.Contents]:
                    fail("restamp: the earlier watermark not replaced")
                    break
    # The smoke set, stamped with itself.
    for name in SMOKE[:2]:
        path = os.path.join(SMOKE_DIR, name)
        if os.path.exists(path) and hul(tool, "stamp", path, out, path):
            check_clean(out, f"stamp {name}")


def check_save(tool, folder):
    src = os.path.join(folder, "base.pdf")
    writer_fixtures.document(src, pages=4, names=5)
    variants = {
        "plain": [],
        "object streams": ["--object-streams=generate"],
        "linearized": ["--linearize"],
        "rc4": ["--allow-weak-crypto", "--encrypt", "", "owner", "40", "--"],
        "rc4-128": ["--allow-weak-crypto", "--encrypt", "", "owner", "128", "--use-aes=n", "--"],
        "aes128": ["--encrypt", "", "owner", "128", "--use-aes=y", "--"],
        "aes256": ["--encrypt", "", "owner", "256", "--"],
    }
    for label, args in variants.items():
        made = os.path.join(folder, "variant.pdf")
        if not qpdf(src, *args, made):
            continue
        out = os.path.join(folder, "saved.pdf")
        if not hul(tool, "save", made, out) or not check_clean(out, f"save {label}"):
            continue
        if "/Encrypt" in json_of(out).get("qpdf", [{}, {}])[1].get("trailer", {}).get("value", {}):
            fail(f"save {label}: the output is still encrypted")
        compare_renders(out, src, f"save {label}", folder)
        # The pages copied and stamped come out deciphered as well.
        copied = os.path.join(folder, "copied.pdf")
        if hul(tool, "modify", made, copied, "copy") and check_clean(copied, f"copy {label}"):
            compare_renders(copied, src, f"copy {label}", folder)
        if len(dest_names(out)) != 5 or field_names(out) != ["field1", "field2", "field3", "field4"]:
            fail(f"save {label}: names or fields lost")
    # An incremental update: the page text changed in a second section.
    with open(src, "rb") as f:
        data = f.read()
    with pikepdf.open(src) as pdf:
        page = pdf.pages[0].obj
        number = page.Contents.objgen[0]
        size = int(pdf.trailer.Size)
        root = pdf.Root.objgen[0]
    body = b"BT /F1 30 Tf 100 500 Td (Updated) Tj ET"
    start = data.rfind(b"startxref")
    prev = int(data[start + 9:].split()[0])
    update = b"\n%d 0 obj\n<< /Length %d >>\nstream\n" % (number, len(body)) + body + b"\nendstream\nendobj\n"
    offset = len(data) + 1
    xref = len(data) + len(update)
    update += b"xref\n0 1\n0000000000 65535 f \n%d 1\n%010d 00000 n \n" % (number, offset)
    update += b"trailer\n<< /Size %d /Root %d 0 R /Prev %d >>\nstartxref\n%d\n%%%%EOF\n" % (size, root, prev, xref)
    made = os.path.join(folder, "incremental.pdf")
    with open(made, "wb") as f:
        f.write(data + update)
    out = os.path.join(folder, "saved.pdf")
    ref = os.path.join(folder, "incremental_ref.pdf")
    if hul(tool, "save", made, out) and check_clean(out, "save incremental") and qpdf(made, ref):
        compare_renders(out, ref, "save incremental", folder)
    # Saved over the file it was opened from.
    same = os.path.join(folder, "same.pdf")
    shutil.copy(src, same)
    if hul(tool, "save", same, same) and check_clean(same, "save in place"):
        compare_renders(same, src, "save in place", folder)
        leftovers = [n for n in os.listdir(folder) if n.startswith(".same")]
        if leftovers:
            fail(f"save in place: left {leftovers}")
    for name in SMOKE:
        path = os.path.join(SMOKE_DIR, name)
        if not os.path.exists(path):
            fail(f"smoke file {path} missing (texlive-latex-base-doc)")
            continue
        if hul(tool, "save", path, out) and check_clean(out, f"save {name}"):
            for page in range(1, min(3, page_count(path)) + 1):
                a = render(out, page, os.path.join(folder, "a"))
                b = render(path, page, os.path.join(folder, "b"))
                if a != b:
                    fail(f"save {name} page {page}: renders differ")
        ref = os.path.join(folder, "smoke_ref.pdf")
        keep = "2,1" if page_count(path) > 1 else "1"
        if hul(tool, "modify", path, out, "keep", keep) and check_clean(out, f"keep {name}"):
            if qpdf(path, "--pages", path, keep, "--", ref):
                compare_renders(out, ref, f"keep {name}", folder)


def main():
    tool = os.path.abspath(sys.argv[1])
    folder = tempfile.mkdtemp(prefix="writer-")
    try:
        check_modify(tool, folder)
        check_names(tool, folder)
        check_stamp(tool, folder)
        check_save(tool, folder)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    if FAILURES:
        print(f"{len(FAILURES)} failures")
        return 1
    print("writer checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
