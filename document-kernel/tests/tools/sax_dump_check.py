"""Checks the kernel's SAX readers on the books of the example program:
`zemtool sax-dump` of every XML part gives the events of python's xml.sax,
and of every binary XML part the events xml.sax gives for the XML text the
project's decoder (qob_sxc_decode) makes of it.

usage: sax_dump_check.py --example PROGRAM --decoder QOB_SXC_DECODE
                         --reader XDA_READER --zemtool ZEMTOOL [--pages N]
"""
import os
import subprocess
import sys
import tempfile
import xml.sax

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import example_books  # noqa: E402


class Fault(Exception):
    pass


def escaped(text):
    return text.replace("\\", "\\\\").replace("\n", "\\n").replace("\r", "\\r").replace("\t", "\\t")


class Recorder(xml.sax.handler.ContentHandler):
    """The lines zemtool prints: text between two tags in one line."""

    def __init__(self):
        super().__init__()
        self.lines = []
        self.text = []

    def flush(self):
        if self.text:
            self.lines.append("C " + escaped("".join(self.text)))
            self.text = []

    def startElement(self, name, attrs):
        self.flush()
        self.lines.append("S " + name)
        for key, value in attrs.items():
            self.lines.append("A %s=%s" % (key, escaped(value)))

    def endElement(self, name):
        self.flush()
        self.lines.append("E " + name)

    def characters(self, content):
        self.text.append(content)


def python_events(path):
    recorder = Recorder()
    xml.sax.parse(path, recorder)
    return recorder.lines


def zemtool_events(zemtool, paths, schema=None):
    """File -> event lines of one zemtool run over the files."""
    command = [zemtool, "sax-dump"] + (["--schema", schema] if schema else []) + paths
    run = subprocess.run(command, capture_output=True)
    if run.returncode != 0:
        raise Fault("zemtool: " + run.stderr.decode("utf-8", "replace").strip())
    events = {}
    current = None
    for line in run.stdout.decode("utf-8").split("\n"):
        if line.startswith("# "):
            current = line[2:]
            events[current] = []
        elif line:
            events[current].append(line)
    return events


def compare(name, expected, got):
    if expected != got:
        for index, (e, g) in enumerate(zip(expected, got)):
            if e != g:
                raise Fault("%s: event %d differs: expected %r, got %r" % (name, index, e[:200], g[:200]))
        raise Fault("%s: %d events expected, %d read" % (name, len(expected), len(got)))


def check_book(quir, args, path, scratch):
    items = quir.live_items(path)
    text_parts, binary_parts = [], []
    for index, name in enumerate(sorted(items)):
        if name == quir.SCHEMA_ITEM or not name.endswith(".xml"):
            continue
        content, binary = quir.undo_outer(name, items[name])
        target = os.path.join(scratch, "item%d.%s" % (index, "sxc" if binary else "xml"))
        with open(target, "wb") as f:
            f.write(content)
        (binary_parts if binary else text_parts).append((name, target))
    if text_parts:
        got = zemtool_events(args.zemtool, [p for _, p in text_parts])
        for name, target in text_parts:
            compare(name, python_events(target), got[target])
    if binary_parts:
        schema = quir.write_schema(items, scratch)
        decoded = []
        command = [args.decoder, schema]
        for name, target in binary_parts:
            decoded.append(target + ".xml")
            command += [target, target + ".xml"]
        run = subprocess.run(command, capture_output=True, text=True)
        if run.returncode != 0:
            raise Fault("decoder: " + run.stderr.strip())
        got = zemtool_events(args.zemtool, [p for _, p in binary_parts], schema)
        for (name, target), text in zip(binary_parts, decoded):
            compare(name + " (binary)", python_events(text), got[target])
    return len(text_parts), len(binary_parts)


def main(argv):
    args, quir = example_books.book_check_arguments(argv, 20, decoder=True, fixtures=False)
    with tempfile.TemporaryDirectory() as out:
        books = example_books.make_books(args.example, out, args.pages)
        totals = [0, 0]
        for subset, version, mode, path in books:
            with tempfile.TemporaryDirectory() as scratch:
                text, binary = check_book(quir, args, path, scratch)
            totals[0] += text
            totals[1] += binary
            print("OK %s %s %s: %d XML parts, %d binary parts" % (subset, version, mode, text, binary))
        if totals[0] == 0 or totals[1] == 0:
            raise Fault("the books hold no XML parts or no binary parts: %r" % totals)
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except (Fault, example_books.ExampleFault, xml.sax.SAXException) as error:
        print("FAIL:", error)
        sys.exit(1)
