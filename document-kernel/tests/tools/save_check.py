"""Saves the example program's books again with `zemtool save-as` (same
version and subset) and `zemtool save` (in place, after a title edit), and
checks each result independently: the package reader finds it sound and
holds the same items (the main header aside, byte for byte), every XML part (binary XML decoded by the project's
decoder) passes `xmllint --noout`, the model read back equals the source's
(`zemtool dump-model`) and every page draws to the same pixels.

usage: save_check.py --example PROGRAM --decoder QOB_SXC_DECODE
                     --reader xda_reader.py --zemtool ZEMTOOL [--pages N]
"""
import os
import shutil
import subprocess
import sys
import tempfile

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


def model_lines(args, book):
    """What the model holds; a save as another file gives the document a new
    DocID and its root path in the absolute form."""
    lines = []
    for line in run([args.zemtool, "dump-model", book]).decode().splitlines():
        if line.startswith("/__main/DocBody/DocInfo/DocID\t"):
            continue
        lines.append(line.replace("\ttext\t/", "\ttext\t") if line.startswith("/__main/DocBody/DocRoot\t") else line)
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
    for page in range(1, pages + 1):
        drawn = []
        for book in (source, target):
            png = os.path.join(scratch, "page%d_%d.png" % (page, len(drawn)))
            run([args.zemtool, "render", book, "--page", str(page), "--dpi", "50", "--out", png])
            drawn.append(pixels(png))
        quir.need(drawn[0] == drawn[1], "page %d draws differently after saving" % page)


def check_title_save(quir, args, source, scratch):
    book = os.path.join(scratch, "edited.quir")
    shutil.copyfile(source, book)
    title = "Saved again \u00e9"
    run([args.zemtool, "save", book, "--title", title])
    _, texts = check_sound(quir, args, book, scratch)
    quir.need(any(title.encode("utf-8") in text for text in texts.values()), "the new title is not stored")


def main(argv):
    args, quir = example_books.book_check_arguments(argv, 3, decoder=True)
    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        books = example_books.make_books(args.example, os.path.join(folder, "books"), args.pages) \
            if os.makedirs(os.path.join(folder, "books")) is None else []
        for subset, version, mode, path in books:
            scratch = os.path.join(folder, "scratch")
            os.makedirs(scratch, exist_ok=True)
            try:
                check_save_as(quir, args, path, args.pages, scratch)
                # The in-place save is the same for both ways the example saves.
                if mode == "save":
                    check_title_save(quir, args, path, scratch)
            except (RuntimeError, quir.Fault, quir.Violation) as fault:
                failures += 1
                print("FAIL %s %s %s: %s" % (subset, version, mode, fault))
            shutil.rmtree(scratch)
        print("%d books, %d failures" % (len(books), failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
