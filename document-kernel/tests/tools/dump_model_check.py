"""Checks `zemtool dump-model` against an independent walk of the same parts
with python's xml.etree: every attribute and every text of an element that
the model keeps a value for reaches its member, after the value forms (a
real with at most three fraction digits, a box as x y width height, ...).
The parts are those of the example's books (read with quir_items.py, binary
XML decoded by qob_sxc_decode) and small hand-written parts of the kinds the
builder does not write (forms and controls, security, signature,
extensions), given as XML files.

usage: dump_model_check.py --example PROGRAM --decoder QOB_SXC_DECODE --reader XDA_READER
                           --zemtool ZEMTOOL --fixtures FOLDER [--pages N]
"""
import collections
import decimal
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import example_books  # noqa: E402


class Fault(Exception):
    pass


def fmt3(number):
    """At most three fraction digits, rounded half away from zero, no trailing zeros."""
    d = decimal.Decimal(repr(float(number))).quantize(decimal.Decimal("0.001"), rounding=decimal.ROUND_HALF_UP)
    text = format(d, "f")
    if "." in text:
        text = text.rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


def numbers(text):
    return [float(n) for n in re.findall(r"[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?", text)]


def time_ms(text):
    t = text.strip()
    if t == "indefinite":
        return t
    if t.endswith("ms"):
        return fmt3(float(t[:-2]))
    if t.endswith("s"):
        t = t[:-1]
    return fmt3(float(t) * 1000)


def normal(form, raw):
    """The value form of an XML value, written as the model writes it back."""
    if form == "int":
        return str(int(raw.strip(), 0)) if raw.strip() else "0"
    if form == "real":
        return fmt3(float(raw)) if raw.strip() else "0"
    if form == "bool":
        stripped = raw.lstrip(" \t")
        return "true" if stripped[:1] in ("t", "T") or stripped == "1" else "false"
    if form in ("text", "list", "version"):
        return raw
    if form in ("point", "box", "matrix", "dash"):
        values = numbers(raw)
        if form == "dash" and raw.strip().startswith("[") and raw.count("[") == 1:
            values = [0.0] + values
        return " ".join(fmt3(v) for v in values)
    if form == "ids":
        return " ".join(str(int(v)) for v in numbers(raw))
    if form == "time":
        return time_ms(raw)
    if form == "repeat":
        return raw.strip() if raw.strip() == "indefinite" else fmt3(float(raw))
    if form == "color":
        return "[" + " ".join(raw.replace("[", " ").replace("]", " ").split()) + "]"
    return None  # words and codes: checked for their count only


def model_values(lines):
    """Part -> {(path, item): (form, Counter of values)}."""
    parts, current = {}, None
    for line in lines:
        if line.startswith("# "):
            current = parts.setdefault(line[2:], {})
            continue
        if not line:
            continue
        path, item, form, value = line.split("\t", 3)
        value = value.replace("\\t", "\t").replace("\\n", "\n").replace("\\r", "\r").replace("\\\\", "\\")
        entry = current.setdefault((path, item), [form, collections.Counter()])
        entry[1][value] += 1
    return parts


def xml_values(text):
    """(path, item) -> list of raw values: attributes, and the text runs of elements."""
    values = collections.defaultdict(list)

    def walk(element, path):
        path = path + "/" + element.tag
        for name, value in element.attrib.items():
            values[(path, "@" + name)].append(value)
        children = list(element)
        if not children:
            values[(path, "#text")].append(element.text or "")
        else:
            runs = [element.text] + [child.tail for child in children]
            for run in runs:
                if run and run.strip():
                    values[(path, "#text")].append(run)
        for child in children:
            walk(child, path)

    walk(ElementTree.fromstring(text), "")
    return values


def compare(name, model, text):
    dropped = [path for (path, item), (form, _) in model.items() if item == "#element" and form == "dropped"]
    for key, raws in xml_values(text).items():
        if any(key[0] == d or key[0].startswith(d + "/") for d in dropped):
            continue
        if key in model and model[key][0] == "dropped":
            continue
        if key not in model:
            if key[1] == "#text" and not any(r.strip() for r in raws):
                continue  # an empty element of no value
            raise Fault("%s: %s %s = %r is not in the model" % (name, key[0], key[1], raws[0][:80]))
        form, values = model[key]
        if sum(values.values()) < len(raws):
            raise Fault("%s: %s %s: %d values in the XML, %d in the model" % (
                name, key[0], key[1], len(raws), sum(values.values())))
        if form in ("word", "code"):
            continue
        wanted = collections.Counter(normal(form, raw) for raw in raws)
        missing = wanted - values
        if missing:
            value = next(iter(missing))
            raise Fault("%s: %s %s (%s): %r is not in the model, which holds %s" % (
                name, key[0], key[1], form, value[:80], sorted(values)[:5]))


def dump(zemtool, arguments):
    run = subprocess.run([zemtool, "dump-model"] + arguments, capture_output=True)
    if run.returncode != 0:
        raise Fault("zemtool dump-model %s: %s" % (" ".join(arguments), run.stderr.decode("utf-8", "replace")))
    return model_values(run.stdout.decode("utf-8").split("\n"))


def check_book(quir, args, path, scratch):
    parts = dump(args.zemtool, [path])
    items = quir.live_items(path)
    names = [n for n in sorted(items) if n.endswith(".xml")]
    binary = {}
    for name in names:
        content, is_binary = quir.undo_outer(name, items[name])
        binary[name] = (content, is_binary)
    coded = [n for n in names if binary[n][1]]
    if coded:
        schema = quir.write_schema(items, scratch)
        texts = quir.decode_xml(args.decoder, schema, [binary[n][0] for n in coded], scratch)
        for name, text in zip(coded, texts):
            binary[name] = (text, False)
    for name in names:
        if name not in parts:
            raise Fault("%s: %s was not dumped" % (path, name))
        compare("%s %s" % (os.path.basename(path), name), parts[name], binary[name][0])
    return len(names)


def main(argv):
    args, quir = example_books.book_check_arguments(argv, 3, decoder=True, fixtures=True)
    fixtures = sorted(os.path.join(args.fixtures, f) for f in os.listdir(args.fixtures) if f.endswith(".xml"))
    parts = dump(args.zemtool, ["--part", "1.2", "Full"] + fixtures)
    for fixture in fixtures:
        with open(fixture, "rb") as f:
            compare(os.path.basename(fixture), parts[fixture], f.read())
    print("OK fixtures: %d parts" % len(fixtures))
    with tempfile.TemporaryDirectory() as out:
        books = [(s, v, p) for s, v, m, p in example_books.make_books(args.example, out, args.pages) if m == "save"]
        for subset, version, path in books:
            with tempfile.TemporaryDirectory() as scratch:
                count = check_book(quir, args, path, scratch)
            print("OK %s %s: %d parts" % (subset, version, count))
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except (Fault, example_books.ExampleFault) as error:
        print("FAIL:", error)
        sys.exit(1)
