"""hul_pdf annots against pikepdf and qpdf on the 21-kind fixture: the list
agrees with pikepdf's reading of every Annots entry (hidden and unknown
ones kept); an edit script saved and read back shows exactly the rewritten
entries, the removed annotations and their objects gone, the hidden one
kept and qpdf --check clean; the appearance drawn for an added annotation
renders where its Rect says in pdftoppm and mutool draw. Pages whose
annotations carry appearances (a BBox off the origin, a rotated Matrix,
appearance states, a hidden one) drawn by pdfprobe render agree with
pdftoppm -r 72, before and after an edit, and pdfprobe data places each
appearance's objects. Usage: check_annots.py HUL_PDF PDFPROBE"""
import json
import os
import subprocess
import sys
import tempfile

import numpy
import pikepdf
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import annot_fixture  # noqa: E402

TIMEOUT = 120
FAILURES = []
SUBTYPES = [None, "Text", "Popup", "Link", "FreeText", "Highlight", "Underline", "Squiggly", "StrikeOut",
            "Caret", "Stamp", "Ink", "Line", "FileAttachment", "Sound", "Movie", "Screen", "Watermark",
            "Polygon", "PolyLine", "Square", "Circle"]


def fail(what):
    FAILURES.append(what)
    print("FAIL:", what)


def run(args, **kw):
    return subprocess.run(args, capture_output=True, timeout=TIMEOUT, **kw)


def listing(hul_pdf, path):
    done = run([hul_pdf, "annots", "list", path], text=True)
    if done.returncode != 0:
        fail(f"annots list {path}: {done.returncode} {done.stderr[-300:]}")
        return []
    return json.loads(done.stdout)


def close(a, b):
    return len(a) == len(b) and all(abs(float(x) - float(y)) < 1e-3 for x, y in zip(a, b))


def text(value):
    return None if value is None else str(value)


def normal_rect(rect):
    r = [float(x) for x in rect]
    return [min(r[0], r[2]), min(r[1], r[3]), max(r[0], r[2]), max(r[1], r[3])]


def compare_listing(pdf, entries, label):
    """Every Annots dictionary of pikepdf against hul_pdf's entry of the same index."""
    by_page = {}
    for entry in entries:
        by_page.setdefault(entry["page"], []).append(entry)
    for number, page in enumerate(pdf.pages, start=1):
        annots = [a for a in page.obj.get("/Annots", []) if isinstance(a, pikepdf.Dictionary)
                  and isinstance(a.get("/Subtype"), pikepdf.Name)]
        ours = by_page.get(number, [])
        if len(annots) != len(ours):
            fail(f"{label} page {number}: {len(ours)} annotations, pikepdf {len(annots)}")
            continue
        index_of = {a.objgen: i for i, a in enumerate(annots)}

        def tie(value):
            return index_of.get(value.objgen) if isinstance(value, pikepdf.Dictionary) else None

        for i, (theirs, mine) in enumerate(zip(annots, ours)):
            where = f"{label} page {number} annotation {i}"
            subtype = str(theirs.Subtype)[1:]
            want_kind = SUBTYPES.index(subtype) if subtype in SUBTYPES else 0
            checks = [("kind", mine["kind"], want_kind),
                      ("flags", mine["flags"], int(theirs.get("/F", 0))),
                      ("contents", mine["contents"], text(theirs.get("/Contents"))),
                      ("name", mine["name"], text(theirs.get("/NM")))]
            if "reply_type" in mine:
                checks += [("title", mine["title"], text(theirs.get("/T"))),
                           ("popup", mine["popup"], tie(theirs.get("/Popup"))),
                           ("irt", mine["irt"], tie(theirs.get("/IRT")))]
            if want_kind == 2:
                checks.append(("parent", mine["parent"], tie(theirs.get("/Parent"))))
            for field, got, want in checks:
                if got != want:
                    fail(f"{where}: {field} {got!r}, pikepdf {want!r}")
            if not close(normal_rect(mine["rect"]), normal_rect(theirs.Rect)):
                fail(f"{where}: rect {mine['rect']}, pikepdf {list(theirs.Rect)}")
            if "/C" in theirs and not close(mine["color"], list(theirs.C)):
                fail(f"{where}: color {mine['color']}, pikepdf {list(theirs.C)}")
            if "/QuadPoints" in theirs and not close(mine.get("quads", []), list(theirs.QuadPoints)):
                fail(f"{where}: quads {mine.get('quads')}")
            if "/InkList" in theirs:
                strokes = [[float(x) for x in s] for s in theirs.InkList]
                if len(strokes) != len(mine["strokes"]) or \
                        not all(close(a, b) for a, b in zip(strokes, mine["strokes"])):
                    fail(f"{where}: strokes {mine['strokes']}, pikepdf {strokes}")
            if "/Vertices" in theirs and not close(mine["vertices"], list(theirs.Vertices)):
                fail(f"{where}: vertices {mine['vertices']}")
            if "/L" in theirs and not close(mine["points"] or [], list(theirs.L)):
                fail(f"{where}: points {mine['points']}")
            if "/FixedPrint" in theirs:
                fixed = theirs.FixedPrint
                if not close(mine["matrix"] or [], list(fixed.Matrix)) or \
                        abs(mine["h"] - float(fixed.H)) > 1e-6 or abs(mine["v"] - float(fixed.V)) > 1e-6:
                    fail(f"{where}: watermark {mine['matrix']} {mine['h']} {mine['v']}")
            if "/FS" in theirs and "/EF" in theirs.FS:
                data = theirs.FS.EF.F.read_bytes()
                if mine["data_length"] != len(data) or mine["file_name"] != str(theirs.FS.F):
                    fail(f"{where}: file {mine['file_name']} {mine['data_length']} bytes, pikepdf {len(data)}")
            normal = theirs.get("/AP", {}).get("/N") if "/AP" in theirs else None
            if mine["appearance"] != isinstance(normal, pikepdf.Stream):
                fail(f"{where}: appearance {mine['appearance']}")


# The edit: on page 1 the note (0) and the circle (14) rewritten, the line's
# points, a new Square with a drawn appearance, the reply (2) removed; on
# page 2 the watermark's offset.
SCRIPT = """# page 1
set 0 contents edited note \u00e9
set 0 title Carol
set 0 color 0 0 1
set 14 border-width 4
set 14 rect 310 190 410 290
set 12 points 205 305 295 395
set 13 interior 1 1 0
set 14 color 0 0.5 0
add Square 400 600 560 700
set 18 contents added
remove 2
page 2
set 4 h 0.75
"""
# What the edit rewrites, by (page, index in the original) -> {entry: value}.
# A Square or Circle written again always carries RD.
REWRITTEN = {(1, 0): {"/Contents", "/T", "/C"}, (1, 14): {"/Border", "/BS", "/Rect", "/C", "/RD"},
             (1, 12): {"/L"}, (1, 13): {"/IC", "/RD"}, (2, 4): {"/FixedPrint"}}
# Entries a rewrite may add, drop or renumber without changing the annotation.
WRITER_ENTRIES = {"/Popup", "/IRT", "/Parent", "/P", "/M", "/AP"}


def plain(value):
    """A comparable form of a value: references followed, except ties."""
    if isinstance(value, pikepdf.Dictionary):
        return {str(k): plain(v) for k, v in value.items() if str(k) not in WRITER_ENTRIES}
    if isinstance(value, pikepdf.Array):
        return [plain(v) for v in value]
    if isinstance(value, pikepdf.Stream):
        return ("stream", value.read_bytes())
    if isinstance(value, (int, float, pikepdf.objects.Object)) and not isinstance(value, pikepdf.Name):
        try:
            return round(float(value), 4)
        except (TypeError, ValueError):
            return str(value)
    return str(value)


def check_edit(hul_pdf, source, work):
    script = os.path.join(work, "edit.txt")
    with open(script, "w", encoding="utf-8") as f:
        f.write(SCRIPT)
    out = os.path.join(work, "edited.pdf")
    done = run([hul_pdf, "annots", "edit", source, out, script], text=True)
    if done.returncode != 0 or "added 18" not in done.stdout:
        fail(f"annots edit: {done.returncode} {done.stdout[-200:]} {done.stderr[-300:]}")
        return None
    checked = run(["qpdf", "--check", out], text=True)
    if checked.returncode != 0 or "WARNING" in checked.stdout + checked.stderr:
        fail(f"qpdf --check of the edit: {(checked.stdout + checked.stderr)[-400:]}")
    before, after = pikepdf.open(source), pikepdf.open(out)
    for number in (1, 2):
        old = list(before.pages[number - 1].obj.Annots)
        new = list(after.pages[number - 1].obj.Annots)
        if number == 1:
            removed = old.pop(2)
            if removed.Contents != "re: note":
                fail("the removed annotation is not the reply")
            added = new.pop()
            if str(added.Subtype) != "/Square" or str(added.Contents) != "added" or \
                    not isinstance(added.AP.N, pikepdf.Stream) or not close(normal_rect(added.Rect),
                                                                             [400, 600, 560, 700]):
                fail(f"the added square: {added!r}"[:300])
        if len(old) != len(new):
            fail(f"page {number}: {len(new)} annotations after the edit, {len(old)} expected")
            continue
        for i, (was, now) in enumerate(zip(old, new)):
            original = i if number == 2 or i < 2 else i + 1
            allowed = REWRITTEN.get((number, original), set())
            a, b = plain(was), plain(now)
            for key in set(a) | set(b):
                if key not in allowed and a.get(key) != b.get(key):
                    fail(f"page {number} annotation {original}: {key} {a.get(key)!r} became {b.get(key)!r}")
            for key in allowed & {"/Contents", "/T", "/Rect", "/L", "/IC"}:
                if key not in b:
                    fail(f"page {number} annotation {original}: {key} not written")
    annots1 = after.pages[0].obj.Annots
    note = annots1[0]
    if str(note.Contents) != "edited note \u00e9" or str(note.T) != "Carol" or not close(list(note.C), [0, 0, 1]):
        fail(f"the edited note: {str(note.get('/Contents'))!r} {note.get('/T')!r}")
    if note.Popup.objgen != annots1[1].objgen or annots1[1].Parent.objgen != note.objgen:
        fail("the note's popup tie is lost")
    if not any(int(a.get("/F", 0)) & 2 for a in annots1):
        fail("the hidden annotation is gone")
    if abs(float(after.pages[1].obj.Annots[4].FixedPrint.H) - 0.75) > 1e-6:
        fail("the watermark's H is not rewritten")
    # No object of the file still holds the reply.
    shown = run(["qpdf", "--json", out], text=True)
    if "re: note" in shown.stdout:
        fail("qpdf --json still shows the removed reply")
    return out


def check_drawn(path, work):
    """The added square's appearance: a pale fill inside its Rect in both renderers."""
    probes = [("pdftoppm", ["pdftoppm", "-r", "72", "-f", "1", "-l", "1", "-singlefile", path,
                            os.path.join(work, "poppler")], os.path.join(work, "poppler.ppm")),
              ("mutool", ["mutool", "draw", "-r", "72", "-o", os.path.join(work, "mutool.ppm"), path, "1"],
               os.path.join(work, "mutool.ppm"))]
    for name, args, image in probes:
        done = run(args)
        if done.returncode != 0 or not os.path.exists(image):
            fail(f"{name}: {done.stderr[-200:]}")
            continue
        with open(image, "rb") as f:
            data = f.read()
        fields, pos = [], 0
        while len(fields) < 4:
            while data[pos:pos + 1].isspace():
                pos += 1
            start = pos
            while not data[pos:pos + 1].isspace():
                pos += 1
            fields.append(data[start:pos])
        width = int(fields[1])
        pixels = data[pos + 1:]

        def at(x, y):
            offset = ((792 - y) * width + x) * 3
            return tuple(pixels[offset:offset + 3])

        inside, outside = at(420, 680), at(380, 680)
        # The fill is 0.75 + c/4 of the colour last set (0 0.5 0): pale green.
        if not (abs(inside[0] - 191) <= 2 and abs(inside[1] - 223) <= 2 and abs(inside[2] - 191) <= 2):
            fail(f"{name}: inside the added square {inside}")
        if outside != (230, 230, 230) and outside != (229, 229, 229):
            fail(f"{name}: outside the added square {outside}")


# The render tests' allowance for paths: mean difference per channel.
RENDER_ALLOWED = 2.0


def load(path):
    return numpy.asarray(Image.open(path).convert("RGB"), dtype=numpy.int16)


def check_render(pdfprobe, path, work, label):
    ours = os.path.join(work, label + "-ours.png")
    done = run([pdfprobe, "render", path, "1", "-r", "72", "-o", ours])
    stem = os.path.join(work, label + "-poppler")
    run(["pdftoppm", "-r", "72", "-png", "-cropbox", "-f", "1", "-l", "1", "-singlefile", path, stem])
    if done.returncode != 0 or not os.path.exists(ours) or not os.path.exists(stem + ".png"):
        fail(f"{label}: render {done.returncode} {done.stderr[-200:]}")
        return None
    a, b = load(ours), load(stem + ".png")
    if a.shape != b.shape:
        fail(f"{label}: size {a.shape} against pdftoppm's {b.shape}")
        return None
    mean = float(numpy.abs(a - b).mean())
    if mean > RENDER_ALLOWED:
        fail(f"{label}: mean difference {mean:.3f} from pdftoppm (allowed {RENDER_ALLOWED})")
    return a


def check_render_fixture(hul_pdf, pdfprobe, work):
    source = annot_fixture.make_render_fixture(os.path.join(work, "appearances.pdf"))
    drawn = check_render(pdfprobe, source, work, "appearances")
    if drawn is not None:
        # 400 x 400 at 72 dpi, y down: the Square's On state is green, the
        # hidden square draws nothing, the link's BBox [10 10 110 60] fills its Rect.
        checks = [((240, 325), (0, 153, 0), "the On state"), ((340, 350), (230, 230, 204), "the hidden square"),
                  ((22, 52), (0, 0, 255), "the link's box corner"), ((118, 98), (0, 0, 255), "the link's far corner")]
        for (x, y), want, what in checks:
            got = tuple(int(v) for v in drawn[y, x])
            if max(abs(g - w) for g, w in zip(got, want)) > 8:
                fail(f"appearances: {what} at {x},{y} is {got}, not {want}")
    data = run([pdfprobe, "data", source, "1"], text=True)
    groups = json.loads(data.stdout).get("annotContent", []) if data.returncode == 0 else []
    if [g["kind"] for g in groups] != [3, 10, 4, 20, 11] or any(g["count"] < 1 for g in groups):
        fail(f"pdfprobe data annotContent: {groups}")
    # An edit: the stamp moved, a new square drawn; both renderers agree.
    script = os.path.join(work, "appearances.txt")
    with open(script, "w") as f:
        f.write("set 1 rect 300 150 340 250\nset 1 color 0 0 1\nadd Circle 20 150 120 250\n")
    edited = os.path.join(work, "appearances-edited.pdf")
    done = run([hul_pdf, "annots", "edit", source, edited, script], text=True)
    if done.returncode != 0:
        fail(f"appearances edit: {done.stderr[-300:]}")
        return
    drawn = check_render(pdfprobe, edited, work, "appearances-edited")
    if drawn is not None and tuple(int(v) for v in drawn[200, 70]) == (230, 230, 204):
        fail("the added circle's appearance is not drawn")


def main():
    hul_pdf, pdfprobe = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as work:
        source = annot_fixture.make_fixture(os.path.join(work, "annotated.pdf"))
        entries = listing(hul_pdf, source)
        compare_listing(pikepdf.open(source), entries, "fixture")
        if [e["kind"] for e in entries if e["page"] == 2] != [13, 14, 15, 16, 17]:
            fail("page 2's kinds")
        if not any(e["flags"] & 2 for e in entries):
            fail("the hidden annotation is not listed")
        edited = check_edit(hul_pdf, source, work)
        if edited:
            compare_listing(pikepdf.open(edited), listing(hul_pdf, edited), "edited")
            check_drawn(edited, work)
        check_render_fixture(hul_pdf, pdfprobe, work)
        bad = os.path.join(work, "bad.txt")
        with open(bad, "w") as f:
            f.write("set 0 contents fine\nset 99 contents no such annotation\n")
        done = run([hul_pdf, "annots", "edit", source, os.path.join(work, "never.pdf"), bad], text=True)
        if done.returncode != 1 or "line 2" not in done.stderr or os.path.exists(os.path.join(work, "never.pdf")):
            fail(f"a bad script: {done.returncode} {done.stderr[-200:]}")
    if FAILURES:
        print(f"{len(FAILURES)} failures")
        return 1
    print("all annotation checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
