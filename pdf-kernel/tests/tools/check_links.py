#!/usr/bin/env python3
"""Compares pdfprobe links and outline with outside readers: per page the
Link annotations (count, rectangles, target pages, URIs) of qpdf --json,
named destinations resolved with pikepdf; the outline's titles, nesting,
open state and target pages with pikepdf's open_outline. Fixtures written
with pikepdf (every action kind, named destinations in Dests and in the
Names tree, hidden links, a nested outline) and the smoke set.

usage: check_links.py PDFPROBE [-v]"""
import json
import os
import sys
import tempfile

import pikepdf

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from check_pdfprobe import SMOKE_DIR, fail, report, run  # noqa: E402

VERBOSE = "-v" in sys.argv
SMOKE = ["latex/amsmath/amsldoc.pdf", "generic/ltxcmds/ltxcmds.pdf", "latex/base/lppl.pdf"]
TOLERANCE = 0.001


# Fixtures -------------------------------------------------------------------

def link(pdf, rect, **entries):
    annot = pikepdf.Dictionary(Type=pikepdf.Name.Annot, Subtype=pikepdf.Name.Link,
                               Rect=pikepdf.Array(rect), Border=pikepdf.Array([0, 0, 0]), **entries)
    return pdf.make_indirect(annot)


def fixture_links(path):
    pdf = pikepdf.new()
    for _ in range(4):
        pdf.add_blank_page(page_size=(600, 800))
    pages = [p.obj for p in pdf.pages]
    pdf.pages[2].obj.Rotate = 90
    # Named destinations: a Dests dictionary (names) and a Names tree with two leaves.
    pdf.Root.Dests = pikepdf.Dictionary({"/intro": pikepdf.Array([pages[1], pikepdf.Name.Fit]),
                                         "/withd": pikepdf.Dictionary(D=pikepdf.Array([pages[3], pikepdf.Name.Fit]))})
    leaf1 = pdf.make_indirect(pikepdf.Dictionary(
        Limits=pikepdf.Array([pikepdf.String("a"), pikepdf.String("b")]),
        Names=pikepdf.Array([pikepdf.String("a"), pikepdf.Array([pages[2], pikepdf.Name.XYZ, 0, 800, 0]),
                             pikepdf.String("b"), pikepdf.Array([pages[0], pikepdf.Name.FitH, 700])])))
    leaf2 = pdf.make_indirect(pikepdf.Dictionary(
        Limits=pikepdf.Array([pikepdf.String("sec.1"), pikepdf.String("sec.9")]),
        Names=pikepdf.Array([pikepdf.String("sec.1"), pikepdf.Dictionary(D=pikepdf.Array([pages[3], pikepdf.Name.Fit])),
                             pikepdf.String("sec.9"), pikepdf.Array([pages[1], pikepdf.Name.Fit])])))
    pdf.Root.Names = pikepdf.Dictionary(Dests=pdf.make_indirect(pikepdf.Dictionary(Kids=pikepdf.Array([leaf1, leaf2]))))
    goto = lambda d: pikepdf.Dictionary(S=pikepdf.Name.GoTo, D=d)  # noqa: E731
    annots = [
        link(pdf, [72, 700, 200, 720], Dest=pikepdf.Array([pages[1], pikepdf.Name.XYZ, 0, 0, 0])),
        link(pdf, [200, 650, 72, 630], Dest=pikepdf.Name("/intro")),         # corners reversed
        link(pdf, [72, 600, 200, 620], Dest=pikepdf.String("sec.1")),
        link(pdf, [72, 550, 200, 570], A=goto(pikepdf.String("a"))),
        link(pdf, [72, 500, 200, 520], A=goto(pikepdf.Array([pages[3], pikepdf.Name.Fit]))),
        link(pdf, [72, 450, 200, 470], A=goto(pikepdf.Name("/withd"))),
        link(pdf, [72, 400, 200, 420], A=pikepdf.Dictionary(S=pikepdf.Name.URI, URI=pikepdf.String("https://example.org/a b"))),
        link(pdf, [72, 350, 200, 370], A=pikepdf.Dictionary(S=pikepdf.Name.GoToR, F=pikepdf.String("other.pdf"),
                                                             D=pikepdf.Array([2, pikepdf.Name.Fit]))),
        link(pdf, [72, 300, 200, 320], A=pikepdf.Dictionary(S=pikepdf.Name.Launch, F=pikepdf.String("calc"))),
        link(pdf, [72, 250, 200, 270], A=pikepdf.Dictionary(S=pikepdf.Name.Named, N=pikepdf.Name.NextPage)),
        link(pdf, [72, 200, 200, 220], Dest=pikepdf.Array([pages[1], pikepdf.Name.Fit]), F=2),   # hidden
        link(pdf, [72, 150, 200, 170], Dest=pikepdf.String("missing")),
        link(pdf, [72, 100, 200, 120], Dest=pikepdf.String("sec.9"), F=4),
    ]
    pdf.pages[0].obj.Annots = pikepdf.Array(annots)
    pdf.pages[2].obj.Annots = pikepdf.Array([link(pdf, [10, 10, 50, 50], Dest=pikepdf.String("b")),
                                             pdf.make_indirect(pikepdf.Dictionary(Subtype=pikepdf.Name.Text,
                                                                                  Rect=pikepdf.Array([0, 0, 9, 9])))])
    # Outline: nested, closed and open items, named and action targets.
    with pdf.open_outline() as outline:
        one = pikepdf.OutlineItem("Chapter \u00e9 one", 1)
        one.children.append(pikepdf.OutlineItem("Section 1.1", 2))
        one.children.append(pikepdf.OutlineItem("Section 1.2", pikepdf.String("sec.1")))
        one.is_closed = True
        two = pikepdf.OutlineItem("Chapter two", pikepdf.Name("/intro"))
        two.children.append(pikepdf.OutlineItem("Deep", 3))
        two.children[0].children.append(pikepdf.OutlineItem("Deeper \u4e2d\u6587", 0))
        three = pikepdf.OutlineItem("Action", action=goto(pikepdf.String("b")))
        outline.root.extend([one, two, three, pikepdf.OutlineItem("No target")])
    pdf.save(path)


# Reference readers -------------------------------------------------------------

def qpdf_links(path, pdf):
    """Per page (1-based) the Link annotations qpdf reads: (rect, target)."""
    data = json.loads(run(["qpdf", "--json=2", path]).stdout)
    objects = data["qpdf"][1]
    page_of = {p["object"]: p["pageposfrom1"] for p in data["pages"]}

    def value(v):
        if isinstance(v, str) and v.endswith(" R") and "obj:" + v in objects:
            return objects["obj:" + v].get("value")
        return v

    def text(v):
        if isinstance(v, str) and v.startswith("u:"):
            return v[2:]
        if isinstance(v, str) and v.startswith("b:"):
            return bytes.fromhex(v[2:]).decode("latin-1")
        return v

    def page_of_dest(dest, hops=0):
        dest = value(dest)
        if isinstance(dest, list):
            return page_of.get(dest[0], 0) if dest else 0
        if isinstance(dest, dict):
            return page_of_dest(dest.get("/D"), hops + 1)
        if isinstance(dest, str) and hops < 8:
            resolved = named(pdf, dest)
            return page_of_dest(resolved, hops + 1) if resolved is not None else 0
        return 0

    result = {}
    for page in data["pages"]:
        annots = value(value(page["object"]).get("/Annots", []))
        for a in annots or []:
            a = value(a)
            if not isinstance(a, dict) or a.get("/Subtype") != "/Link" or (value(a.get("/F", 0)) or 0) & 2:
                continue
            r = [float(value(x)) for x in value(a["/Rect"])]
            rect = (min(r[0], r[2]), min(r[1], r[3]), max(r[0], r[2]), max(r[1], r[3]))
            if value(a.get("/Dest")) is not None:
                # A Dest that leads to no page is no target.
                page_number = page_of_dest(a["/Dest"])
                target = "page %d" % page_number if page_number else "none"
            else:
                act = value(a.get("/A"))
                kind = act.get("/S") if isinstance(act, dict) else None
                if kind == "/GoTo":
                    target = "page %d" % page_of_dest(act.get("/D"))
                elif kind == "/URI":
                    target = "uri " + text(value(act["/URI"]))
                elif kind == "/GoToR":
                    d = value(act.get("/D"))
                    target = "gotor %d %s" % (d[0] + 1 if isinstance(d, list) else 0, text(value(act["/F"])))
                elif kind == "/Launch":
                    target = "launch " + text(value(act["/F"]))
                elif kind == "/Named":
                    target = "named " + act["/N"][1:]
                else:
                    target = "none" if kind is None else "action " + kind[1:]
            result.setdefault(page["pageposfrom1"], []).append((rect, target))
    return result


def named(pdf, key):
    """A named destination through pikepdf: a qpdf JSON name ("/x") or string ("u:x")."""
    if key.startswith("/"):
        dests = pdf.Root.get("/Dests")
        if dests is not None and key in dests:
            return to_json(dests[key])
        key = key[1:]
    elif key.startswith("u:"):
        key = key[2:]
    if "/Names" in pdf.Root and "/Dests" in pdf.Root.Names:
        tree = pikepdf.NameTree(pdf.Root.Names.Dests)
        if key in tree:
            return to_json(tree[key])
    return None


def to_json(obj):
    """A pikepdf destination in the shapes of qpdf's JSON (page references as "N 0 R")."""
    if isinstance(obj, pikepdf.Dictionary):
        return {"/D": to_json(obj.D)} if "/D" in obj else {}
    if isinstance(obj, pikepdf.Array):
        return ["%d %d R" % obj[0].objgen] if len(obj) and obj[0].is_indirect else []
    return None


def pikepdf_outline(pdf):
    """(depth, open state of items with kids, page, title) depth first."""
    index = {p.obj.objgen: i + 1 for i, p in enumerate(pdf.pages)}

    def page_of(dest, hops=0):
        if dest is None or hops > 8:
            return 0
        if isinstance(dest, pikepdf.Array):
            return index.get(dest[0].objgen, 0) if len(dest) and dest[0].is_indirect else 0
        if isinstance(dest, pikepdf.Dictionary):
            return page_of(dest.get("/D"), hops + 1)
        if isinstance(dest, pikepdf.Name):
            dests = pdf.Root.get("/Dests")
            if dests is not None and str(dest) in dests:
                return page_of(dests[str(dest)], hops + 1)
            key = str(dest)[1:]
        else:
            key = bytes(dest).decode("latin-1")
        if "/Names" in pdf.Root and "/Dests" in pdf.Root.Names:
            tree = pikepdf.NameTree(pdf.Root.Names.Dests)
            if key in tree:
                return page_of(tree[key], hops + 1)
        return 0

    items = []

    def walk(children, depth):
        for item in children:
            target = item.destination
            if target is None and item.action is not None and item.action.get("/S") == pikepdf.Name.GoTo:
                target = item.action.get("/D")
            state = ("closed" if item.is_closed else "open") if item.children else "-"
            items.append((depth, state, page_of(target), item.title))
            walk(item.children, depth + 1)

    with pdf.open_outline() as outline:
        walk(outline.root, 0)
    return items


# Checks -------------------------------------------------------------------------

def our_links(tool, path):
    result = {}
    for line in run([tool, "links", path]).stdout.decode("utf-8").splitlines():
        page, x0, y0, x1, y1, target = line.split(" ", 5)
        result.setdefault(int(page), []).append(((float(x0), float(y0), float(x1), float(y1)), target))
    return result


def our_outline(tool, path):
    items = []
    for line in run([tool, "outline", path]).stdout.decode("utf-8").splitlines():
        depth, state, page, rest = line.split(" ", 3)
        if rest.startswith("rgb("):
            rest = rest.split(" ", 1)[1] if " " in rest else ""
        items.append([int(depth), state, int(page), rest])
    return items


def check_links(tool, path, label):
    with pikepdf.open(path) as pdf:
        theirs = qpdf_links(path, pdf)
    ours = our_links(tool, path)
    if sorted(ours) != sorted(theirs):
        fail(f"{label}: pages with links {sorted(ours)} != {sorted(theirs)}")
        return
    for page, links in theirs.items():
        mine = ours[page]
        if len(mine) != len(links):
            fail(f"{label} page {page}: {len(mine)} links, qpdf {len(links)}")
            continue
        for (rect, target), (our_rect, our_target) in zip(links, mine):
            if any(abs(a - b) > TOLERANCE for a, b in zip(rect, our_rect)) or target != our_target:
                fail(f"{label} page {page}: {our_rect} {our_target!r} != {rect} {target!r}")
    if VERBOSE:
        print(f"{label}: {sum(len(v) for v in theirs.values())} links on {len(theirs)} pages")


def check_outline(tool, path, label):
    with pikepdf.open(path) as pdf:
        theirs = pikepdf_outline(pdf)
    ours = our_outline(tool, path)
    if len(ours) != len(theirs):
        fail(f"{label}: {len(ours)} outline items, pikepdf {len(theirs)}")
        return
    for mine, (depth, state, page, title) in zip(ours, theirs):
        if state == "-":
            mine[1] = "-"
        if mine != [depth, state, page, title]:
            fail(f"{label}: outline {mine} != {[depth, state, page, title]}")
    if VERBOSE:
        print(f"{label}: {len(theirs)} outline items")


def main():
    tool = sys.argv[1]
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "links.pdf")
        fixture_links(path)
        check_links(tool, path, "fixture")
        check_outline(tool, path, "fixture")
        # The fixture's targets, as this checker reads them, are those written.
        expected = ["page 2", "page 2", "page 4", "page 3", "page 4", "page 4", "uri https://example.org/a b",
                    "gotor 3 other.pdf", "launch calc", "named NextPage", "none", "page 2"]
        if [t for _, t in our_links(tool, path).get(1, [])] != expected:
            fail(f"fixture targets {[t for _, t in our_links(tool, path).get(1, [])]}")
    for source in SMOKE:
        full = os.path.join(SMOKE_DIR, source)
        if not os.path.exists(full):
            fail(f"smoke file {source} missing (texlive-latex-base-doc)")
            continue
        check_links(tool, full, source)
        check_outline(tool, full, source)
    return report()


if __name__ == "__main__":
    sys.exit(main())
