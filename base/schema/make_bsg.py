#!/usr/bin/env python3
"""Generates the binary schema files (.bsg) from the readable schema
description, one file per subset and version:

    make_bsg.py DESCRIPTION OUTPUT_FOLDER

The description format is documented at the top of the description itself.
Each schema also gets NAME.bsg.deflate, its bytes deflated as a book stores
its schema item (zlib, level 6), which the package stores as they are once
they inflate to the schema. Files are written beside their target and
renamed over it."""
import hashlib
import os
import re
import struct
import sys
import tempfile
import zlib

# The level the package deflates its items at.
ITEM_DEFLATE_LEVEL = 6
VERSIONS = {"1.0": 256, "1.1": 257, "1.2": 258}
SUBSETS = {"A": 1, "M": 8, "Full": 16}
# The files that exist: no QUIR_M schema for 1.0.
TARGETS = [("Full", "1.2"), ("A", "1.2"), ("M", "1.2"), ("Full", "1.1"), ("A", "1.1"), ("M", "1.1"),
           ("Full", "1.0"), ("A", "1.0")]
VALUE_TYPES = {"bool": 0, "int": 1, "real": 2, "text": 4, "none": 255}
KIND_ATTRIBUTE, KIND_ELEMENT, KIND_SEQUENCE, KIND_CHOICE, KIND_ALL = 1, 2, 3, 4, 5
GROUP_KINDS = {"sequence": KIND_SEQUENCE, "choice": KIND_CHOICE, "all": KIND_ALL}


class DescriptionError(Exception):
    pass


class Condition:
    """Where an item exists: a version range and a set of subsets."""

    def __init__(self, options, where):
        self.since = VERSIONS["1.0"]
        self.until = VERSIONS["1.2"]
        self.subsets = set(SUBSETS)
        if "since" in options:
            self.since = version(options.pop("since"), where)
        if "until" in options:
            self.until = version(options.pop("until"), where)
        if "in" in options:
            text = options.pop("in")
            if text == "notA":
                self.subsets = {"M", "Full"}
            else:
                self.subsets = set(text.split(","))
                if not self.subsets <= set(SUBSETS):
                    raise DescriptionError("%s: unknown subset in %r" % (where, text))

    def holds(self, subset, ver):
        return subset in self.subsets and self.since <= VERSIONS[ver] <= self.until


def version(text, where):
    if text not in VERSIONS:
        raise DescriptionError("%s: unknown version %r" % (where, text))
    return VERSIONS[text]


def occurs(text, where):
    fixed = {"1": (1, 1), "0..1": (0, 1), "0..n": (0, -1), "1..n": (1, -1)}
    if text in fixed:
        return fixed[text]
    m = re.fullmatch(r"(\d+)(?:\.\.(\d+|n))?", text)
    if not m:
        raise DescriptionError("%s: bad occurrence %r" % (where, text))
    low = int(m.group(1))
    high = low if m.group(2) is None else (-1 if m.group(2) == "n" else int(m.group(2)))
    if high != -1 and high < low:
        raise DescriptionError("%s: bad occurrence %r" % (where, text))
    return low, high


def split_options(words, where):
    plain, options = [], {}
    for w in words:
        if "=" in w:
            key, value = w.split("=", 1)
            options[key] = value
        else:
            plain.append(w)
    return plain, options


class Attribute:
    def __init__(self, name, value_type, required, condition):
        self.name, self.value_type, self.required, self.condition = name, value_type, required, condition


class Child:
    def __init__(self, name, type_name, low, high, condition):
        self.name, self.type_name, self.low, self.high, self.condition = name, type_name, low, high, condition


class Group:
    def __init__(self, kind, low, high, condition):
        self.kind, self.low, self.high, self.condition = kind, low, high, condition
        self.items = []


class ElementType:
    def __init__(self, name, type_name, value_type, mixed, any_order, where):
        self.name, self.type_name = name, type_name
        self.value_type, self.mixed, self.any_order, self.where = value_type, mixed, any_order, where
        self.attributes = []
        self.items = []


def parse(path):
    types, roots = {}, []
    current, stack = None, []
    anonymous = 0
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            where = "%s:%d" % (os.path.basename(path), number)
            line = raw.split("#", 1)[0].strip()
            if not line:
                continue
            words, options = split_options(line.split(), where)
            head = words[0]
            if head == "element":
                if current is not None:
                    raise DescriptionError("%s: element inside element" % where)
                name = words[1]
                type_name = words[3] if len(words) > 3 and words[2] == "as" else name
                flags = set(words[2:]) - {"as", type_name}
                value = options.pop("value", "none")
                if value not in VALUE_TYPES:
                    raise DescriptionError("%s: unknown value type %r" % (where, value))
                if type_name in types:
                    raise DescriptionError("%s: type %s defined twice" % (where, type_name))
                current = ElementType(name, type_name, VALUE_TYPES[value], "mixed" in flags, "any" in flags, where)
                if current.mixed and value != "text":
                    raise DescriptionError("%s: mixed content needs value=text" % where)
                types[type_name] = current
                stack = [current.items]
            elif head == "end":
                if len(stack) > 1:
                    stack.pop()
                elif current is not None:
                    current, stack = None, []
                else:
                    raise DescriptionError("%s: end without element" % where)
            elif head == "root":
                name, _, type_name = words[1].partition(":")
                roots.append((name, type_name or name, Condition(options, where)))
            elif current is None:
                raise DescriptionError("%s: item outside an element" % where)
            elif head.startswith("@"):
                if len(words) < 2 or words[1] not in VALUE_TYPES or words[1] == "none":
                    raise DescriptionError("%s: attribute needs a value type" % where)
                cond = Condition(options, where)
                current.attributes.append(Attribute(head[1:], VALUE_TYPES[words[1]], "required" in words[2:], cond))
            elif head in GROUP_KINDS:
                low, high = occurs(words[1], where)
                group = Group(GROUP_KINDS[head], low, high, Condition(options, where))
                stack[-1].append(group)
                stack.append(group.items)
            else:
                name, _, type_name = head.partition(":")
                low, high = occurs(words[1], where)
                cond = Condition(options, where)
                if len(words) > 2:
                    # A leaf element defined in place: NAME OCCURS VALUE
                    if type_name or words[2] not in VALUE_TYPES:
                        raise DescriptionError("%s: bad leaf element" % where)
                    anonymous += 1
                    type_name = "%s~%d" % (name, anonymous)
                    types[type_name] = ElementType(name, type_name, VALUE_TYPES[words[2]], False, False, where)
                stack[-1].append(Child(name, type_name or name, low, high, cond))
            if options:
                raise DescriptionError("%s: unknown options %s" % (where, sorted(options)))
    if current is not None:
        raise DescriptionError("%s: element %s not closed" % (path, current.type_name))
    for name, type_name, _ in roots:
        if type_name not in types:
            raise DescriptionError("root %s: no element type %s" % (name, type_name))
    return types, roots


class Builder:
    """Builds the node table of one subset and version."""

    def __init__(self, types, subset, ver):
        self.types, self.subset, self.ver = types, subset, ver
        self.records = []   # per node: dict of its fields
        self.memo = {}

    def new(self, record, key=None):
        self.records.append(record)
        index = len(self.records) - 1
        if key is not None:
            self.memo[key] = index
        return index

    def attribute(self, a):
        key = ("@", a.name, a.value_type, a.required)
        if key not in self.memo:
            self.new({"kind": KIND_ATTRIBUTE, "name": a.name, "type": a.value_type, "required": a.required}, key)
        return self.memo[key]

    def element(self, name, type_name, low, high):
        if type_name not in self.types:
            raise DescriptionError("no element type %s (child %s)" % (type_name, name))
        key = ("e", name, type_name, low, high)
        if key in self.memo:
            return self.memo[key]
        t = self.types[type_name]
        record = {"kind": KIND_ELEMENT, "name": name, "type": t.value_type, "min": low, "max": high,
                  "text": t.mixed, "attributes": [], "children": []}
        index = self.new(record, key)
        seen = set()
        for a in t.attributes:
            if a.condition.holds(self.subset, self.ver):
                if a.name in seen:
                    raise DescriptionError("%s: attribute %s twice" % (t.where, a.name))
                seen.add(a.name)
                record["attributes"].append(self.attribute(a))
        if t.any_order:
            choice = {"kind": KIND_CHOICE, "min": 0, "max": -1, "children": []}
            choice["children"] = self.content(t, t.items, any_order=True)
            if choice["children"]:
                record["children"] = [self.new(choice)]
        else:
            record["children"] = self.content(t, t.items)
        return index

    def content(self, t, items, any_order=False):
        out, names = [], set()
        for item in items:
            if not item.condition.holds(self.subset, self.ver):
                continue
            if isinstance(item, Group):
                if any_order:
                    raise DescriptionError("%s: groups inside an element of any order" % t.where)
                if item.kind == KIND_SEQUENCE and item.low >= 1:
                    raise DescriptionError("%s: a required sequence: list its items in the element" % t.where)
                if item.kind == KIND_ALL and item.high != 1:
                    raise DescriptionError("%s: an all group cannot repeat" % t.where)
                record = {"kind": item.kind, "min": item.low, "max": item.high, "children": []}
                index = self.new(record)
                record["children"] = self.content(t, item.items)
                out.append(index)
                continue
            if item.name in names:
                raise DescriptionError("%s: child %s twice" % (t.where, item.name))
            names.add(item.name)
            low, high = (1, 1) if any_order else (item.low, item.high)
            out.append(self.element(item.name, item.type_name, low, high))
        return out


def schema_bytes(types, roots, subset, ver):
    b = Builder(types, subset, ver)
    root_indexes = [b.element(n, t, 1, 1) for n, t, c in roots if c.holds(subset, ver)]
    body = bytearray(struct.pack("<i", len(b.records)))
    for r in b.records:
        body.append(r["kind"])
        if r["kind"] in (KIND_ATTRIBUTE, KIND_ELEMENT):
            name = r["name"].encode("utf-16-le")
            body += struct.pack("<i", len(name) // 2) + name
            body.append(r["type"])
        if r["kind"] == KIND_ATTRIBUTE:
            body.append(1 if r["required"] else 0)
            continue
        body += struct.pack("<ii", r["min"], r["max"])
        if r["kind"] == KIND_ELEMENT:
            body.append(1 if r["text"] else 0)
            body += struct.pack("<i", len(r["attributes"]))
            body += b"".join(struct.pack("<i", i) for i in r["attributes"])
        body += struct.pack("<i", len(r["children"]))
        body += b"".join(struct.pack("<i", i) for i in r["children"])
    body += struct.pack("<i", len(root_indexes))
    body += b"".join(struct.pack("<i", i) for i in root_indexes)
    header = b"QBSG" + struct.pack("<HH", VERSIONS[ver], SUBSETS[subset]) + bytes(14)
    ident = hashlib.sha256(header + bytes(body)).digest()[:16]
    return header + ident + bytes(body)


def write_beside(path, data):
    folder = os.path.dirname(path)
    fd, temp = tempfile.mkstemp(prefix=".~", dir=folder)
    try:
        with os.fdopen(fd, "wb") as f:
            f.write(data)
        os.chmod(temp, 0o644)
        os.replace(temp, path)
    except BaseException:
        os.unlink(temp)
        raise


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    try:
        types, roots = parse(sys.argv[1])
        os.makedirs(sys.argv[2], exist_ok=True)
        for subset, ver in TARGETS:
            data = schema_bytes(types, roots, subset, ver)
            path = os.path.join(sys.argv[2], "QUIR_%s_v%s.bsg" % (subset, ver))
            write_beside(path, data)
            write_beside(path + ".deflate", zlib.compress(data, ITEM_DEFLATE_LEVEL))
    except DescriptionError as e:
        sys.exit("schema description: %s" % e)


main()
