"""The books the example program saves, for the book checks beside this file:
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import example_books
"""
import argparse
import os
import subprocess
import sys


class ExampleFault(Exception):
    pass


def make_books(example, folder, pages):
    """(subset, version, mode, path) of every book the example saved without error."""
    run = subprocess.run([example, folder, str(pages)], capture_output=True, text=True)
    if run.returncode != 0:
        raise ExampleFault("the example failed: %s" % run.stderr)
    saved = [line.split() for line in run.stdout.splitlines() if line.startswith("SAVED ")]
    books = [(s, v, m, p) for _, s, v, m, code, p in saved if int(code) == 0]
    if not books:
        raise ExampleFault("the example saved no book")
    return books


def book_check_arguments(argv, pages, decoder=False, fixtures=False):
    """The book checks' shared arguments, parsed, and the package reader module
    (quir_items, found beside --reader)."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--example", required=True)
    if decoder:
        parser.add_argument("--decoder", required=True)
    parser.add_argument("--reader", required=True)
    parser.add_argument("--zemtool", required=True)
    if fixtures:
        parser.add_argument("--fixtures", required=True)
    parser.add_argument("--pages", type=int, default=pages)
    args = parser.parse_args(argv[1:])
    sys.path.insert(0, os.path.dirname(os.path.abspath(args.reader)))
    import quir_items
    return args, quir_items
