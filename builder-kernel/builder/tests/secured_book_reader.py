#!/usr/bin/env python3
"""Opens secured books with code that shares nothing with the builder.

usage: secured_book_reader.py --reader XDA_READER.py --decoder QOB_SXC_DECODE
                              --passwords FILE [--write DIR] BOOK [BOOK ...]

FILE holds the user password on its first line and the administrator
password on its second (UTF-8; an empty line is an empty password). For
every document of a book that names a security part, the keys are derived
from the passwords with hashlib and `openssl enc -aes-128-ctr`, following the
documented steps:
  pad        = the document's GUID (DocID of __main.xml, 16 bytes)
  key(p)     = MD5(UTF-16LE(p) padded to 64 bytes with copies of pad)
  admin text = Base64(SHA-256(key(admin)))
  user text  = Base64(SHA-256(key(user) || canonical rights object))
  R          = AES-128-CTR(key(user), zero IV) of the second half of ECK
  content    = MD5(MD5(admin text || user text || rights) || R)
  segment    = SHA-1(Base64(content) || decimal segment ID)
where the canonical rights object is the RightsObject element of the part
in UTF-16LE with sorted attributes, no blank before them and no empty
elements. Every other item of the document must be enciphered; it is
deciphered with the key of its page's first segment, or the content key
(the first 16 bytes), inflated and, for binary XML, decoded by the
project's decoder and judged by `xmllint --noout`. The items come from the
package tests' shared reader of book items (quir_items.py beside
XDA_READER.py, over the package's independent reader).

With --write, the deciphered bytes of every enciphered item (inflated,
binary XML kept as such) are written to DIR followed by the item's path.

Prints per document "USER ok|mismatch", "ADMIN ok|mismatch", then per item
"ITEM <path> <key> ok" or "ITEM <path> <key> unreadable: <why>", and
"CLEAR <path>" for an item of the document that is not enciphered. Exits 1
with "FAULT <text>" when the book itself cannot be read."""
import argparse
import base64
import hashlib
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree
import zlib


class Fault(Exception):
    pass


def need(condition, message):
    if not condition:
        raise Fault(message)


def aes_ctr(key, data, iv=b"\0" * 16):
    result = subprocess.run(["openssl", "enc", "-d", "-aes-128-ctr", "-nopad", "-nosalt", "-K", key[:16].hex(),
                             "-iv", iv.hex()], input=data, capture_output=True, check=True)
    return result.stdout


def password_key(password, pad):
    data = password.encode("utf-16-le")[:64]
    while len(data) < 64:
        data += pad[:64 - len(data)]
    return hashlib.md5(data).digest()


def canonical(element):
    """The element as the canonical writer gives it, UTF-16LE."""
    text = "<" + element.tag
    for name in sorted(element.attrib):
        text += '%s="%s"' % (name, element.attrib[name])
    text += ">"
    for child in element:
        text += canonical(child).decode("utf-16-le")
    text += "</%s>" % element.tag
    return text.encode("utf-16-le")


def page_ranges(text):
    need(text.startswith("[") and text.endswith("]"), "page range %r" % text)
    pages = set()
    for part in text[1:-1].split():
        first, _, last = part.partition("-")
        pages.update(range(int(first), int(last or first) + 1))
    return pages


def derive(security, guid, user, admin):
    """Keys and verdicts of one security part."""
    local = security.find("LocalSecurity")
    need(local is not None, "no LocalSecurity")
    need(security.findtext("EncryptMethod") == "AES-128-CTR", "encrypt method")
    admin_text = local.findtext("AdminPassword").encode("ascii")
    user_text = local.findtext("UserPassword").encode("ascii")
    rights = canonical(local.find("RightsObject"))
    user_key = password_key(user, guid)
    admin_key = password_key(admin, guid)
    verdicts = {
        "USER": base64.b64encode(hashlib.sha256(user_key + rights).digest()) == user_text,
        "ADMIN": base64.b64encode(hashlib.sha256(admin_key).digest()) == admin_text,
    }
    first, _, second = local.findtext("ECK").partition("|")
    random_key = aes_ctr(user_key, base64.b64decode(second))
    binding = hashlib.md5(admin_text + user_text + rights).digest()
    content = hashlib.md5(binding + random_key).digest()
    segments = []
    table = security.find("SegmentDescription/SegmentTable")
    for segment in (table if table is not None else []):
        seg_id = segment.get("SegID")
        key = hashlib.sha1(base64.b64encode(content) + seg_id.encode("ascii")).digest()
        segments.append((page_ranges(segment.get("PageRange")), "segment" + seg_id, key))
    return verdicts, content, segments


def key_of(name, folder, content, segments):
    match = re.match(re.escape(folder) + r"Page_(\d+)/", name)
    if match:
        page = int(match.group(1))
        for pages, label, key in segments:
            if page in pages:
                return label, key
    return "content", content


def write_item(out, name, data):
    target = os.path.join(out, name.lstrip("/"))
    need(os.path.abspath(target).startswith(os.path.abspath(out) + os.sep), "item path %r leaves the folder" % name)
    os.makedirs(os.path.dirname(target), exist_ok=True)
    with open(target, "wb") as f:
        f.write(data)


def read_document(quir, decoder, items, folder, version, verdicts, content, segments, scratch, out=None):
    lines = ["USER %s" % ("ok" if verdicts["USER"] else "mismatch"),
             "ADMIN %s" % ("ok" if verdicts["ADMIN"] else "mismatch")]
    decoded = []  # (line index, name, label, XML text) judged by xmllint below
    for name in sorted(items):
        if not name.startswith(folder) or name == folder + "Sec.xml":
            continue
        kinds, stored = items[name]
        if quir.CIPHER not in kinds:
            lines.append("CLEAR %s" % name)
            continue
        label, key = key_of(name, folder, content, segments)
        try:
            need(kinds[-1] == quir.CIPHER, "cipher is not the outer layer: %r" % kinds)
            data, binary = quir.undo_outer(name, items[name], key[:16].hex(), version == "1.2")
            if out:
                write_item(out, name, data)
            if binary:
                schema = quir.write_schema(items, scratch)
                decoded.append((len(lines), name, label, quir.decode_xml(decoder, schema, [data], scratch)[0]))
            lines.append("ITEM %s %s ok" % (name, label))
        except (Fault, quir.Fault, quir.Violation, zlib.error, subprocess.CalledProcessError) as error:
            lines.append("ITEM %s %s unreadable: %s" % (name, label, str(error).splitlines()[0][:120]))
    # One xmllint run for all parts; only when it objects, one run per part
    # tells which.
    try:
        if decoded:
            quir.xmllint({name: text for _, name, _, text in decoded}, scratch)
    except quir.Fault:
        for at, name, label, text in decoded:
            try:
                quir.xmllint({name: text}, scratch)
            except quir.Fault as error:
                lines[at] = "ITEM %s %s unreadable: %s" % (name, label, str(error)[:128])
    return lines


def read_book(quir, decoder, path, user, admin, out=None):
    items = quir.live_items(path)
    main = ElementTree.fromstring(quir.plain(items["/__main.xml"]).decode("utf-8-sig"))
    version = main.get("Version")
    lines = []
    with tempfile.TemporaryDirectory() as scratch:
        for body in main.findall("DocBody"):
            description = body.findtext("SecDescription")
            folder = "/" + body.findtext("DocRoot").rsplit("/", 1)[0] + "/"
            if description is None:
                lines.append("DOC %s unsecured" % folder)
                mine = [n for n in sorted(items) if n.startswith(folder)]
                lines += ["CLEAR %s" % n for n in mine if quir.CIPHER not in items[n][0]]
                lines += ["SECRET %s" % n for n in mine if quir.CIPHER in items[n][0]]
                continue
            need("/" + description in items, "security part %s missing" % description)
            security = ElementTree.fromstring(quir.plain(items["/" + description]).decode("utf-8-sig"))
            guid = bytes.fromhex(body.findtext("DocInfo/DocID"))
            need(len(guid) == 16, "DocID is no GUID")
            verdicts, content, segments = derive(security, guid, user, admin)
            lines.append("DOC %s secured" % folder)
            lines += read_document(quir, decoder, items, folder, version, verdicts, content, segments, scratch, out)
    return lines


def main(argv):
    parser = argparse.ArgumentParser()
    parser.add_argument("--reader", required=True)
    parser.add_argument("--decoder", required=True)
    parser.add_argument("--passwords", required=True)
    parser.add_argument("--write", help="folder for the deciphered items")
    parser.add_argument("books", nargs="+")
    args = parser.parse_args(argv[1:])
    with open(args.passwords, encoding="utf-8") as f:
        lines = f.read().split("\n")
    user, admin = (lines + ["", ""])[:2]
    sys.path.insert(0, os.path.dirname(os.path.abspath(args.reader)))  # quir_items.py lies beside the reader
    import quir_items as quir
    try:
        for book in args.books:
            print("BOOK %s" % book)
            for line in read_book(quir, args.decoder, book, user, admin, args.write):
                print(line)
    except (Fault, quir.Fault, quir.Violation, KeyError, ElementTree.ParseError, ValueError) as fault:
        print("FAULT %s" % fault)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
