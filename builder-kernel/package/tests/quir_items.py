"""The items of a QUIR book for the test tools, sharing no code with the
builder: the package is read with the functions of the independent reader
beside this file (xda_reader.py), binary XML parts are decoded by the
project's decoder (qob_sxc_decode) with the schema stored in the book.

Tools load it by path, from the folder of the reader they are given:
    sys.path.insert(0, os.path.dirname(os.path.abspath(READER)))
    import quir_items
Every fault found here raises `Fault`; the reader's own raise `Violation`.
"""
import os
import subprocess
import xml.etree.ElementTree as ElementTree

import xda_reader as reader

SCHEMA_ITEM = "/__ECSEnv/01/Schema.bsg"
BINARY_XML = 1
CIPHER = 128
FULL_KINDS = (1, 3)
DELETION = 4

Violation = reader.Violation


class Fault(Exception):
    pass


def need(condition, message):
    if not condition:
        raise Fault(message)


def live_items(path):
    """Item name -> (encodings, [stored bytes of each record]) of the items
    not deleted: the last full record and the appends after it. The entry
    chain must neither loop nor link on past its last entry, and the records
    of an item must share their encodings."""
    with open(path, "rb") as f:
        data = f.read()
    version, count, width, offset = reader.read_header(data)
    history = {}
    seen = set()
    for index in range(count):
        need(offset > 0 and offset not in seen, "entry chain broken before entry %d" % index)
        seen.add(offset)
        bit_stream, offset, records = reader.read_entry(data, offset, width, version)
        for kind, name, data_offset in records:
            content = None
            if kind != DELETION:
                need(data_offset > 0, "%s: record with data at offset 0" % name)
                content = reader.read_data_record(data, bit_stream, data_offset, width)
            history.setdefault(name, []).append((kind, content))
    need(offset == 0, "the last entry links on to %d" % offset)
    items = {}
    for name, records in history.items():
        if records[-1][0] == DELETION:
            continue
        deleted = max((i for i, (kind, _) in enumerate(records) if kind == DELETION), default=-1)
        starts = [i for i, (kind, _) in enumerate(records) if kind in FULL_KINDS and i > deleted]
        need(starts, "%s: appends without a full record" % name)
        parts = records[starts[-1]:]
        kinds = parts[0][1][0]
        need(all(k == kinds for _, (k, _) in parts), "%s changes its encodings between records" % name)
        items[name] = (kinds, [stored for _, (_, stored) in parts])
    return items


def undo_outer(name, entry, key_hex=None, iv_header=False):
    """(content, binary): the item with every encoding undone but binary XML,
    which must be the innermost one."""
    kinds, stored = entry
    binary = BINARY_XML in kinds
    need(not binary or kinds[0] == BINARY_XML, "%s: binary XML is not the innermost encoding: %r" % (name, kinds))
    inner = kinds[1:] if binary else kinds
    return b"".join(reader.decode(inner, s, key_hex, iv_header) for s in stored), binary


def plain(entry):
    """Content of an item that is neither binary XML nor enciphered."""
    kinds, stored = entry
    need(BINARY_XML not in kinds and CIPHER not in kinds, "a plain item is encoded %r" % (kinds,))
    return b"".join(reader.decode(kinds, s, None, False) for s in stored)


def write_schema(items, scratch):
    """Path of the book's schema written into scratch; a fault without one."""
    need(SCHEMA_ITEM in items, "the book holds no schema for its binary XML")
    path = os.path.join(scratch, "schema.bsg")
    with open(path, "wb") as f:
        f.write(plain(items[SCHEMA_ITEM]))
    return path


def decode_xml(decoder, schema, streams, scratch):
    """XML text of each binary XML stream, one decoder run for them all."""
    command = [decoder, schema]
    targets = []
    for index, stream in enumerate(streams):
        source = os.path.join(scratch, "part%d.sxc" % index)
        target = os.path.join(scratch, "part%d.xml" % index)
        with open(source, "wb") as f:
            f.write(stream)
        command += [source, target]
        targets.append(target)
    result = subprocess.run(command, capture_output=True, text=True)
    need(result.returncode == 0, "decoder: " + result.stderr.strip())
    texts = []
    for target in targets:
        with open(target, "rb") as f:
            texts.append(f.read())
    return texts


def decode_parts(items, decoder, scratch, xml_only=False):
    """Name -> bytes of every item (or every ".xml" item), binary XML turned
    into XML text."""
    texts = {}
    binary = []
    for name in sorted(items):
        if xml_only and not name.endswith(".xml"):
            continue
        content, is_binary = undo_outer(name, items[name])
        if is_binary:
            binary.append((name, content))
        else:
            texts[name] = content
    if binary:
        need(SCHEMA_ITEM in items, "%s is binary XML but the book holds no schema" % binary[0][0])
        schema = write_schema(items, scratch)
        for (name, _), text in zip(binary, decode_xml(decoder, schema, [c for _, c in binary], scratch)):
            texts[name] = text
    return texts


def xmllint(texts, scratch):
    """Every text (name -> bytes) must be well-formed XML; one xmllint run."""
    paths = []
    for index, name in enumerate(sorted(texts)):
        path = os.path.join(scratch, "lint%d.xml" % index)
        with open(path, "wb") as f:
            f.write(texts[name])
        paths.append(path)
    result = subprocess.run(["xmllint", "--noout"] + paths, capture_output=True, text=True)
    need(result.returncode == 0, "xmllint: " + result.stderr.strip()[:2000])


def xml_part(texts, name):
    need(name in texts, "missing part %s" % name)
    return ElementTree.fromstring(texts[name].decode("utf-8-sig"))


def folder_of(name):
    return name.rsplit("/", 1)[0]


def numbers(text):
    return [float(v) for v in text.replace("[", " ").replace("]", " ").split()]


def read_resources(texts, part, into):
    """ID -> (element, folder its files lie in) of every element with an ID
    in a resource part, added to into."""
    root = xml_part(texts, part)
    base = folder_of(part)
    if root.get("BaseLoc"):
        base += "/" + root.get("BaseLoc")
    for element in root.iter():
        if element.get("ID") is not None and element.tag != "Res":
            into[int(element.get("ID"))] = (element, base)


def public_resources(texts, document):
    """The resources of the document's public resource parts (document: the
    root part of /Doc_1)."""
    resources = {}
    for public in document.iter("PublicRes"):
        read_resources(texts, "/Doc_1/" + public.text, resources)
    return resources


def pages(texts, document, resources):
    """(part name, page element, resources the page sees) of every page in
    order: the public ones with the page's own added."""
    for entry in document.iter("Page"):
        part = "/Doc_1/" + entry.get("BaseLoc")
        page = xml_part(texts, part)
        local = dict(resources)
        for res in page.iter("PageRes"):
            read_resources(texts, folder_of(part) + "/" + res.text, local)
        yield part, page, local
