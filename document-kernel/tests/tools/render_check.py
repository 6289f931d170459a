"""Draws page 1 of the example program's books with `zemtool render`,
once as a page at 50 dpi and once through the print path's call (half
scale, flags 14, over the intersection of page boxes 0 and 1): each PNG must
pass pngcheck and show something other than white paper.

usage: render_check.py --example PROGRAM --zemtool ZEMTOOL [--pages N]
"""
import argparse
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import example_books  # noqa: E402


def run(command):
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode != 0:
        raise RuntimeError("%s: %s%s" % (" ".join(command), result.stdout[-500:], result.stderr[-500:]))
    return result.stdout


def main(argv):
    parser = argparse.ArgumentParser()
    parser.add_argument("--example", required=True)
    parser.add_argument("--zemtool", required=True)
    parser.add_argument("--pages", type=int, default=2)
    args = parser.parse_args(argv[1:])
    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        # The books saved in one go and page by page hold the same pages.
        books = [book for book in example_books.make_books(args.example, folder, args.pages) if book[2] == "pages"]
        for subset, version, mode, path in books:
            for name, extra in (("page", ["--dpi", "50"]), ("print", ["--print"])):
                png = os.path.join(folder, "%s_%s_%s_%s.png" % (subset, version, mode, name))
                try:
                    run([args.zemtool, "render", path, "--page", "1", "--out", png] + extra)
                    run(["pngcheck", "-q", png])
                    darkest = run(["convert", png, "-colorspace", "Gray", "-format", "%[fx:minima]", "info:"])
                    if float(darkest) >= 0.99:
                        raise RuntimeError("%s is blank" % png)
                except RuntimeError as fault:
                    failures += 1
                    print("FAIL %s %s %s %s: %s" % (subset, version, mode, name, fault))
        print("%d books, %d failures" % (len(books), failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
