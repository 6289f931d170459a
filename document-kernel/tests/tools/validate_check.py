"""Checks that `zemtool validate` reads every XML part of every book the
example program saves (each subset and version) into the model without a
diagnostic of level 2 or 3, and that it reads exactly the XML items the
package's independent reader lists, each with the root its element names.

usage: validate_check.py --example PROGRAM --reader XDA_READER --zemtool ZEMTOOL [--pages N]
"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import example_books  # noqa: E402

ROOTS = {0: "__main", 1: "Security", 2: "BinarySignature", 3: "Document", 4: "Page", 5: "Res",
         6: "Forms", 7: "StructureRoot", 8: "StyleTable"}


class Fault(Exception):
    pass


def run_validate(zemtool, path):
    run = subprocess.run([zemtool, "validate", path], capture_output=True)
    out = run.stdout.decode("utf-8", "replace").splitlines()
    if run.returncode != 0:
        raise Fault("%s: zemtool validate failed (%d): %s\n%s" % (
            path, run.returncode, run.stderr.decode("utf-8", "replace").strip(), "\n".join(out[:40])))
    parts = {}
    for line in out:
        if line.startswith("/"):
            name, slot, result = line.rsplit(" ", 2)
            parts[name] = (int(slot), int(result))
    return out[0], parts


def main(argv):
    args, quir = example_books.book_check_arguments(argv, 5, decoder=False, fixtures=False)
    with tempfile.TemporaryDirectory() as out:
        books = example_books.make_books(args.example, out, args.pages)
        subsets = {s for s, _, _, _ in books}
        if not {"A", "M", "Full"} <= subsets:
            raise Fault("the example saved books of the subsets %s only" % sorted(subsets))
        for subset, version, mode, path in books:
            header, parts = run_validate(args.zemtool, path)
            expected_version = {"1.0": 256, "1.1": 257, "1.2": 258}[version]
            expected_subset = {"A": 1, "M": 8, "Full": 16}[subset]
            if header.split()[-2:] != [str(expected_version), str(expected_subset)]:
                raise Fault("%s: header read as %r" % (path, header))
            items = quir.live_items(path)
            names = {n for n in items if n.endswith(".xml")}
            if set(parts) != names:
                raise Fault("%s: parts read %s, XML items %s" % (path, sorted(parts), sorted(names)))
            for name in sorted(names):
                content, binary = quir.undo_outer(name, items[name])
                slot, result = parts[name]
                if result != 0:
                    raise Fault("%s %s: read failed with %d" % (path, name, result))
                if not binary:
                    text = content.decode("utf-8-sig")
                    start = text.index("<", text.index("?>") + 2 if "?>" in text else 0)
                    root = text[start + 1:].split(None, 1)[0].split(">")[0].rstrip("/")
                    if ROOTS.get(slot) != root:
                        raise Fault("%s %s: root %s read as slot %d" % (path, name, root, slot))
            kinds = {slot for slot, _ in parts.values()}
            if not {0, 3, 4, 5} <= kinds:
                raise Fault("%s: the parts read cover the roots %s only" % (path, sorted(kinds)))
            print("OK %s %s %s: %d parts" % (subset, version, mode, len(parts)))
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except (Fault, example_books.ExampleFault) as error:
        print("FAIL:", error)
        sys.exit(1)
