"""Saves the example program's books again with `zemtool save-as` (same
version and subset) and `zemtool save` (in place, after a title edit), and
checks each result independently: the package reader finds it sound and
holds the same items (the main header aside, byte for byte), every XML part (binary XML decoded by the project's
decoder) passes `xmllint --noout`, the model read back equals the source's
(`zemtool dump-model`) and every page draws to the same pixels.

Each book is also saved into every other version and subset: a target its
content allows is checked the same way (same items, the model equal after
the writers' gates, the same pixels); any other target is refused with 7
naming the writer it lacks or what the target would not draw (5 for QUIR_M 1.0, which does not exist, and 1
for QUIR_M without a structure part). The QUIR_A books lose their last page
in place (`zemtool save --remove`): sound, the page's items gone, the other
pages drawn as before; removing a page the outline names is refused with 7.

usage: save_check.py --example PROGRAM --decoder QOB_SXC_DECODE
                     --reader xda_reader.py --zemtool ZEMTOOL [--pages N] [--subsets A,M,Full]
"""
import difflib
import os
import shutil
import subprocess
import sys
import tempfile
from xml.etree import ElementTree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import example_books  # noqa: E402

MAIN_HEADER = "/__main.xml"


def run(command):
    result = subprocess.run(command, capture_output=True)
    if result.returncode != 0:
        raise RuntimeError("%s: %s%s" % (" ".join(command), result.stdout[-500:], result.stderr[-500:]))
    return result.stdout


def pixels(png):
    """The page's pixels as raw RGBA (the PNG encoder's choices left out)."""
    return run(["convert", png, "-depth", "8", "rgba:-"])


def check_sound(quir, args, book, scratch):
    """Item name -> content (binary XML kept) of a sound book whose XML parts
    are well-formed, and the XML texts."""
    items = quir.live_items(book)
    texts = quir.decode_parts(items, args.decoder, scratch, xml_only=True)
    quir.need(texts, "%s holds no XML part" % book)
    quir.xmllint(texts, scratch)
    return {name: quir.undo_outer(name, entry)[0] for name, entry in items.items()}, texts


def metric_runs(text, size):
    """A width table's array ("[c [v ...] c1 c2 v ...]", `size` numbers a
    code) as its code -> values map; None when it is malformed."""
    tokens = text.replace("[", " [ ").replace("]", " ] ").split()
    if len(tokens) < 2 or tokens[0] != "[" or tokens[-1] != "]":
        return None
    tokens = tokens[1:-1]
    values = {}
    i = 0
    try:
        while i < len(tokens):
            first = int(tokens[i])
            if i + 1 < len(tokens) and tokens[i + 1] == "[":
                end = tokens.index("]", i + 2)
                inner = [int(t) for t in tokens[i + 2:end]]
                for k in range(len(inner) // size):
                    values[first + k] = tuple(inner[k * size:(k + 1) * size])
                i = end + 1
            else:
                last = int(tokens[i + 1])
                value = tuple(int(t) for t in tokens[i + 2:i + 2 + size])
                if len(value) != size:
                    return None
                for code in range(first, last + 1):
                    values[code] = value
                i += 2 + size
    except ValueError:
        return None
    return sorted(values.items())


def canonical_metrics(line):
    """Width table arrays compare by their codes and values: the writer
    writes the compact runs of what the reader parsed."""
    fields = line.split("\t")
    if len(fields) == 4 and fields[1] == "#text":
        for name, size in (("/WidthTable/Widths", 1), ("/WidthTable/VMetrics", 3)):
            if fields[0].endswith(name):
                return "\t".join(fields[:3] + [repr(metric_runs(fields[3], size))])
    return line


def model_lines(args, book):
    """What the model holds; a save as another file gives the document a new
    DocID and its root path in the absolute form."""
    lines = []
    for line in run([args.zemtool, "dump-model", book]).decode().splitlines():
        if line.startswith("/__main/DocBody/DocInfo/DocID\t"):
            continue
        lines.append(line.replace("\ttext\t/", "\ttext\t") if line.startswith("/__main/DocBody/DocRoot\t")
                     else canonical_metrics(line))
    return lines


def check_save_as(quir, args, source, pages, scratch):
    target = os.path.join(scratch, "saved.quir")
    if os.path.exists(target):
        os.remove(target)
    run([args.zemtool, "save-as", source, target])
    before, _ = check_sound(quir, args, source, scratch)
    after, _ = check_sound(quir, args, target, scratch)
    quir.need(sorted(before) == sorted(after), "items differ: %s" % sorted(set(before) ^ set(after)))
    changed = [name for name in before if name != MAIN_HEADER and before[name] != after[name]]
    quir.need(not changed, "carried items changed: %s" % changed)
    quir.need(model_lines(args, source) == model_lines(args, target), "the model read back differs")
    check_pixels(args, source, target, pages, scratch)


VERSIONS = ("1.0", "1.1", "1.2")
SUBSETS = ("A", "M", "Full")

# Model lines that differ by the target's gates or its grammar's defaults:
# (path, attribute) -> versions or subsets where the writers leave it out or
# the reader fills it in.
GATED = {
    ("/Page/Content/Layer/PageBlock/PageObject", "@ID"): "version 1.0",
    ("/Page/Content/Layer/PageBlock/PageObject", "@Boundary"): "computed",
    ("/Res/DrawParams/DrawParam/MiterLimit", "#text"): "1.2 default",
}

# What a target's writers leave out, by the start of the model line's path
# (and its attribute, where one is named): (prefix, attribute) -> whether a
# target (subset, version) leaves it out.
TARGET_GATES = (
    (("/Document/Outlines/", "/TextColor"), lambda s, v: v != "1.0"),  # from 1.1 the outline's colour is gone
    (("/Document/Actions", None), lambda s, v: s == "A"),
    (("/Page/Content/Layer/PageBlock", "@Flag"), lambda s, v: s == "A"),
    (("/Res/Scripts", None), lambda s, v: s != "Full" or v != "1.2"),
    (("/Res/Media", None), lambda s, v: s == "A"),
    (("/Res/CompositeGraphicUnits/CompositeGraphicUnit/Function", None), lambda s, v: s == "A"),
)

# Values the target's grammar fills in where the source had none.
TARGET_DEFAULTS = {
    ("/Res/Texts/Text", "@HScale"): "1",
    ("/Res/Fonts/Font", "@Encoding"): "1",
    ("/Res/Media/Audio", "@Type"): "application/octet-stream",
    ("/Res/Media/Audio", "@UnitWidth"): "1",
    ("/Res/Media/Audio", "@UnitHeight"): "1",
    ("/Res/Media/Video", "@UnitWidth"): "1",
    ("/Res/Media/Video", "@UnitHeight"): "1",
    ("/Res/Media/Video", "@Type"): "application/octet-stream",
}


def gated(line, target=None):
    fields = line.split("\t")
    if len(fields) < 4:
        return False
    path, name, kind, value = fields[0], fields[1], fields[2], fields[3]
    if kind == "dropped" or value.strip() in ("", "0", "false", "0 0 0 0", "1 0 0 1 0 0"):
        return True
    # A missing Layout reads as VerticalLayout (2), which is never written;
    # QUIR_A's grammar reads no Layout at all.
    if name == "@Layout" and value.strip() == "2":
        return True
    # From 1.2 a destination names its page by ID, before by number.
    if path.endswith("/Goto/Dest") and name in ("@PageNum", "@PageID"):
        return True
    if target is not None:
        if TARGET_DEFAULTS.get((path, name)) == value:
            return True
        for (prefix, part), leaves_out in TARGET_GATES:
            if path.startswith(prefix) and (part is None or part in path or part == name) and leaves_out(*target):
                return True
    return (path, name) in GATED


# The commands of a path: its letter and numbers (the element form of 1.0 and
# the text of 1.1 alike). The model dump lists a path's elements by kind, so
# each path's commands are compared as a sorted list.
PATH_ELEMENTS = {"Start": "S", "Current": "M", "Line": "L", "QuadraticBezier": "Q", "CubicBezier": "B",
                 "Arc": "A", "Close": "C", "Rect": "R", "Ellipse": "E"}
PATH_PREFIX = "/Res/Paths/Path/"


def numbers(text):
    return [float(t) for t in text.replace("[", " ").replace("]", " ").split()]


def element_command(letter, values):
    if letter == "C":
        return ("C",) if values.get("#text") == "true" else None
    if letter in "SML":
        return (letter,) + tuple(numbers(values["#text"]))
    if letter in "QB":
        return (letter,) + tuple(n for key in ("@Point1", "@Point2", "@Point3") if key in values
                                 for n in numbers(values[key]))
    if letter == "A":
        size = numbers(values["@EllipseSize"])
        flags = [1.0 if values.get(k) == "true" else 0.0 for k in ("@LargeArc", "@SweepDirection")]
        return ("A", size[0], size[-1], float(values.get("@RotationAngle", "0"))) + tuple(flags) + \
            tuple(numbers(values["@EndPoint"]))
    return (letter, values.get("#text", ""))


def text_commands(text):
    commands, current = [], None
    for token in text.split():
        if token.isalpha():
            current = [token]
            commands.append(current)
        elif current is not None:
            current.append(float(token))
    return [tuple(c) for c in commands]


def canonical_paths(lines):
    """Each path's element or text lines folded into one line of its commands."""
    out, commands, element = [], None, None

    def flush():
        nonlocal commands, element
        if element is not None:
            command = element_command(*element)
            if command:
                commands.append(command)
            element = None
        if commands is not None:
            out.append("%sCommands\tcommands\t%r" % (PATH_PREFIX, sorted(commands)))
            commands = None

    for line in lines:
        fields = line.split("\t")
        tail = fields[0][len(PATH_PREFIX):] if fields[0].startswith(PATH_PREFIX) else None
        if tail == "AbbreviatedData" or tail in PATH_ELEMENTS:
            if commands is None:
                commands = []
            if tail == "AbbreviatedData":
                commands.extend(text_commands(fields[3]))
                continue
            letter = PATH_ELEMENTS[tail]
            if element is not None and (element[0] != letter or fields[1] in element[1]):
                command = element_command(*element)
                if command:
                    commands.append(command)
                element = None
            if element is None:
                element = (letter, {})
            element[1][fields[1]] = fields[3] if len(fields) > 3 else ""
            continue
        flush()
        out.append(line)
    flush()
    return out


def converted_model_lines(args, book, target=None, lines=None):
    """The model of the document's parts (the main header is the header
    writer's), gated lines left out, path commands compared as commands;
    `lines` are the book's model lines when already read."""
    return canonical_paths([line for line in (lines if lines is not None else model_lines(args, book))
                            if not line.startswith("/__main") and not gated(line, target)])


def page_pixels(args, book, page, scratch, drawn=None):
    """A page's pixels, kept in `drawn` (book, page) -> pixels when given."""
    key = (book, page)
    if drawn is not None and key in drawn:
        return drawn[key]
    png = os.path.join(scratch, "page%d.png" % page)
    run([args.zemtool, "render", book, "--page", str(page), "--dpi", "50", "--out", png])
    result = pixels(png)
    if drawn is not None:
        drawn[key] = result
    return result


def check_pixels(args, source, target, pages, scratch, drawn=None):
    """Every page of `target` draws as the source's; the source's drawings
    are kept in `drawn` across targets."""
    for page in range(1, pages + 1):
        if page_pixels(args, source, page, scratch, drawn) != page_pixels(args, target, page, scratch):
            raise RuntimeError("page %d draws differently after saving" % page)


def check_conversions(quir, args, source, own, pages, scratch):
    """Every other version and subset: saved and sound, or refused with 7
    and the writer it needs. Returns the targets saved."""
    saved = []
    drawn = {}
    before, _ = check_sound(quir, args, source, scratch)
    source_model = model_lines(args, source)
    for version in VERSIONS:
        for subset in SUBSETS:
            if (subset, version) == own:
                continue
            target = os.path.join(scratch, "as_%s_%s.quir" % (subset, version))
            result = subprocess.run([args.zemtool, "save-as", source, target, "--version", version,
                                     "--subset", subset], capture_output=True, text=True)
            if result.returncode != 0:
                message = result.stderr.strip().splitlines()[-1] if result.stderr.strip() else ""
                quir.need(not os.path.exists(target), "a refused save left %s" % target)
                if subset == "M" and version == "1.0":
                    quir.need("(5)" in message, "QUIR_M 1.0: %s" % message)
                elif subset == "M" and "(1)" in message:
                    pass  # QUIR_M needs a structure part
                else:
                    quir.need("(7): needs " in message, "%s %s refused without naming a writer: %s"
                              % (subset, version, message))
                continue
            after, _ = check_sound(quir, args, target, scratch)
            quir.need(sorted(set(before) - {quir.SCHEMA_ITEM}) == sorted(set(after) - {quir.SCHEMA_ITEM}),
                      "%s %s: items differ: %s" % (subset, version, sorted(set(before) ^ set(after))))
            source_lines = converted_model_lines(args, source, (subset, version), source_model)
            target_lines = converted_model_lines(args, target, (subset, version))
            if source_lines != target_lines:
                diff = [line for line in difflib.unified_diff(source_lines, target_lines, lineterm="", n=0)][2:12]
                raise quir.Fault("%s %s: the model read back differs: %s" % (subset, version, diff))
            check_pixels(args, source, target, pages, scratch, drawn)
            saved.append((subset, version))
            os.remove(target)
    return saved


def check_page_removal(quir, args, source, pages, scratch):
    """The last page removed and the book saved in place: sound, without the
    removed page's items, each page left drawing as before. Removing page 1,
    which the outline names, drops the outline's Gotos into it and moves the
    others down."""
    if pages < 2:
        return
    first = os.path.join(scratch, "first-removed.quir")
    shutil.copyfile(source, first)
    run([args.zemtool, "save", first, "--remove", "1", "1"])
    before, before_texts = check_sound(quir, args, source, scratch)
    _, after_texts = check_sound(quir, args, first, scratch)

    def outline_pages(texts):
        root = ElementTree.fromstring(texts["/Doc_1/Document.xml"].decode("utf-8-sig"))
        return [int(dest.get("PageNum", "0")) for outline in root.iter("Outlines") for dest in outline.iter("Dest")]

    old_pages = outline_pages(before_texts)
    quir.need(1 in old_pages, "the example's outline names no Goto into page 1")
    quir.need(outline_pages(after_texts) == [n - 1 for n in old_pages if n != 1],
              "outline Gotos after removing page 1: %s from %s" % (outline_pages(after_texts), old_pages))
    book = os.path.join(scratch, "removed.quir")
    shutil.copyfile(source, book)
    run([args.zemtool, "save", book, "--remove", str(pages), "1"])
    after, _ = check_sound(quir, args, book, scratch)
    folder = "/Doc_1/Page_%d/" % pages
    gone = sorted(name for name in before if name.startswith(folder))
    quir.need(gone and not any(name.startswith(folder) for name in after), "the removed page's items stay: %s" % gone)
    quir.need(sorted(set(before) - set(gone)) == sorted(after), "other items changed: %s"
              % sorted((set(before) - set(gone)) ^ set(after)))
    check_pixels(args, source, book, pages - 1, scratch)
    missing = subprocess.run([args.zemtool, "render", book, "--page", str(pages), "--out",
                              os.path.join(scratch, "none.png")], capture_output=True)
    quir.need(missing.returncode != 0, "page %d is still there" % pages)


def check_title_save(quir, args, source, scratch):
    book = os.path.join(scratch, "edited.quir")
    shutil.copyfile(source, book)
    title = "Saved again \u00e9"
    run([args.zemtool, "save", book, "--title", title])
    _, texts = check_sound(quir, args, book, scratch)
    quir.need(any(title.encode("utf-8") in text for text in texts.values()), "the new title is not stored")


ALLOWED = {
    ("A", "1.0"): [("Full", "1.0"), ("A", "1.1"), ("Full", "1.1"), ("A", "1.2"), ("Full", "1.2")],
    ("A", "1.1"): [("Full", "1.1"), ("A", "1.2"), ("Full", "1.2")],
    ("A", "1.2"): [("Full", "1.2")],
    ("M", "1.1"): [("Full", "1.1"), ("M", "1.2"), ("Full", "1.2")],
    ("M", "1.2"): [("Full", "1.2")],
    ("Full", "1.0"): [("A", "1.1"), ("Full", "1.1"), ("A", "1.2"), ("Full", "1.2")],
    ("Full", "1.1"): [("M", "1.1"), ("M", "1.2"), ("Full", "1.2")],
    ("Full", "1.2"): [("M", "1.2")],
}


def main(argv):
    # --subsets A,M: only the books of these subsets (CTest runs the subsets apart).
    subsets = None
    if "--subsets" in argv:
        at = argv.index("--subsets")
        subsets = argv[at + 1].split(",")
        argv = argv[:at] + argv[at + 2:]
    args, quir = example_books.book_check_arguments(argv, 3, decoder=True)
    failures = 0
    converted = {}
    with tempfile.TemporaryDirectory() as folder:
        books = example_books.make_books(args.example, os.path.join(folder, "books"), args.pages) \
            if os.makedirs(os.path.join(folder, "books")) is None else []
        books = [book for book in books if subsets is None or book[0] in subsets]
        for subset, version, mode, path in books:
            scratch = os.path.join(folder, "scratch")
            os.makedirs(scratch, exist_ok=True)
            try:
                check_save_as(quir, args, path, args.pages, scratch)
                # The in-place save is the same for both ways the example saves.
                if mode == "pages" and subset == "A":
                    check_page_removal(quir, args, path, args.pages, scratch)
                if mode == "save":
                    check_title_save(quir, args, path, scratch)
                    converted[(subset, version)] = check_conversions(quir, args, path, (subset, version),
                                                                     args.pages, scratch)
                    print("%s %s saved as %s" % (subset, version, converted[(subset, version)]))
            except (RuntimeError, quir.Fault, quir.Violation) as fault:
                failures += 1
                print("FAIL %s %s %s: %s" % (subset, version, mode, fault))
            shutil.rmtree(scratch)
        # The targets each example book's content allows; the others are
        # refused because the target would not draw what the book draws
        # (kerning before 1.2, rectangles and ellipses in 1.0, tables in
        # QUIR_A) or holds no structure (QUIR_M).
        for (subset, version), targets in converted.items():
            for target in ALLOWED.get((subset, version), []):
                if target not in targets:
                    failures += 1
                    print("FAIL %s %s: not saved as %s %s" % (subset, version, target[0], target[1]))
        print("%d books, %d failures" % (len(books), failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
