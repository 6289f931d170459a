"""Saves in place interrupted: a QUIR_A book of the example program gets a
new title and loses its last page (`zemtool save --title T --remove N 1`),
and the process is killed (SIGKILL) at a random moment of the save. What is
left at the book's path must be the old book or the new one, item for item,
each read soundly by the independent package reader with well-formed XML
parts; whatever the kill left beside the book is removed.

usage: save_kill_check.py --example PROGRAM --decoder QOB_SXC_DECODE
                          --reader xda_reader.py --zemtool ZEMTOOL
                          [--pages N] [--rounds R] [--seed S]
"""
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import example_books  # noqa: E402

MAIN_HEADER = "/__main.xml"
TITLE = "Interrupted \u00e9dition"


def save_command(args, book, pages):
    return [args.zemtool, "save", book, "--title", TITLE, "--remove", str(pages), "1", "--announce"]


def sound_items(quir, args, book, scratch):
    """Item name -> stored bytes of a sound book, and its decoded XML texts."""
    items = quir.live_items(book)
    texts = quir.decode_parts(items, args.decoder, scratch, xml_only=True)
    quir.xmllint(texts, scratch)
    return {name: quir.undo_outer(name, entry)[0] for name, entry in items.items()}, texts


def timed_save(args, book, pages):
    """Runs one save to its end: seconds from its announcement to its exit."""
    process = subprocess.Popen(save_command(args, book, pages), stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    line = process.stdout.readline()
    start = time.monotonic()
    out, err = process.communicate()
    if line != b"saving\n" or process.returncode != 0:
        raise RuntimeError("the save failed (%s): %s" % (process.returncode, err.decode()[-400:]))
    return time.monotonic() - start


def killed_save(args, book, pages, delay):
    """Starts a save and kills it `delay` seconds after it announces the save
    (or when it ends first); True when the kill came before its end."""
    process = subprocess.Popen(save_command(args, book, pages), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    process.stdout.readline()
    time.sleep(delay)
    ended = process.poll() is not None
    if not ended:
        process.send_signal(signal.SIGKILL)
    process.wait()
    process.stdout.close()
    return not ended


def classify(quir, args, book, old, new, scratch):
    """"old" or "new"; raises when the book is neither."""
    items, texts = sound_items(quir, args, book, scratch)
    if items == old:
        return "old"
    rest = {name: value for name, value in items.items() if name != MAIN_HEADER}
    expected = {name: value for name, value in new.items() if name != MAIN_HEADER}
    quir.need(sorted(rest) == sorted(expected), "neither the old nor the new items: %s"
              % sorted(set(rest) ^ set(old)))
    quir.need(rest == expected, "the new book's items differ: %s"
              % sorted(name for name in rest if rest[name] != expected.get(name)))
    quir.need(any(TITLE.encode("utf-8") in text for text in texts.values()), "the new title is not stored")
    return "new"


def main(argv):
    # The shared parser knows the common arguments only.
    own = {"--rounds": 30, "--seed": 26}
    rest = []
    words = iter(argv[1:])
    for word in words:
        if word in own:
            own[word] = int(next(words))
        else:
            rest.append(word)
    args, quir = example_books.book_check_arguments([argv[0]] + rest, 3, decoder=True)
    rounds, seed = own["--rounds"], own["--seed"]
    generator = random.Random(seed)
    with tempfile.TemporaryDirectory() as folder:
        # A killed save leaves its temporary items behind: the saves keep
        # them in a private folder of this run, removed with it.
        runtime = os.path.join(folder, "runtime")
        os.makedirs(runtime, mode=0o700)
        os.environ["XDG_RUNTIME_DIR"] = runtime
        books_folder = os.path.join(folder, "books")
        os.makedirs(books_folder)
        books = example_books.make_books(args.example, books_folder, args.pages)
        source = next((p for s, v, m, p in books if s == "A" and m == "pages"), None)
        if source is None:
            print("FAIL no QUIR_A book from the example")
            return 1
        scratch = os.path.join(folder, "scratch")
        work = os.path.join(folder, "work")
        os.makedirs(scratch)
        os.makedirs(work)
        old, _ = sound_items(quir, args, source, scratch)
        finished = os.path.join(work, "book.quir")
        shutil.copyfile(source, finished)
        span = timed_save(args, finished, args.pages)
        new, _ = sound_items(quir, args, finished, scratch)
        quir.need(new != old, "the save changed nothing")
        seen = {"old": 0, "new": 0}
        killed = 0
        failures = 0
        for number in range(rounds):
            for name in os.listdir(work):
                os.remove(os.path.join(work, name))
            book = os.path.join(work, "book.quir")
            shutil.copyfile(source, book)
            # Most kills land inside the save; a few after it ends.
            delay = generator.uniform(0.0, span * 1.1)
            killed += killed_save(args, book, args.pages, delay)
            try:
                seen[classify(quir, args, book, old, new, scratch)] += 1
            except (RuntimeError, quir.Fault, quir.Violation) as fault:
                failures += 1
                print("FAIL round %d (kill after %.4f s): %s" % (number, delay, fault))
                shutil.copyfile(book, os.path.join(folder, "failed-%d.quir" % number))
        print("%d rounds over a %.3f s save, %d killed before their end: %d old, %d new, %d failures"
              % (rounds, span, killed, seen["old"], seen["new"], failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
