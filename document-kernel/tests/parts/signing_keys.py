#!/usr/bin/env python3
"""Makes an RSA key with openssl and writes it in the forms signing takes.

signing_keys.py FOLDER BITS writes FOLDER/key.pem, FOLDER/public.pem, the
key BLOB FOLDER/key.blob (openssl's MSBLOB form), and the own key records
FOLDER/key.pri ("PRI") and FOLDER/key.pub ("PUB") built from the numbers
that `openssl rsa -text` prints.

signing_keys.py --recover FOLDER PART prints, as hex, what
`openssl pkeyutl -verifyrecover` gives for the SignatureValue of the
signature part PART under FOLDER/public.pem.

signing_keys.py --digest ITEMS_FOLDER BOOK FOLDER writes, as hex, the SHA-1
document digest of the book's first document to stdout, computed with
hashlib from the items that the package tests' reader (quir_items.py in
ITEMS_FOLDER) reads: the UTF-8 time stamp of the first signature of the
security part, then the digest of each item of the document's folder in
sorted order but the security part and the signature files; the book's
signature part is written to FOLDER/signature.xml.
"""
import base64
import hashlib
import os
import re
import struct
import subprocess
import sys
import xml.etree.ElementTree as ET


def run(*args, data=None):
    return subprocess.run(args, check=True, capture_output=True, input=data).stdout


def numbers(pem):
    text = run("openssl", "rsa", "-in", pem, "-text", "-noout").decode()
    found = {}
    for name in ("modulus", "publicExponent", "privateExponent"):
        match = re.search(r"^%s:\s*(\d+ \(0x[0-9a-f]+\)|\n(?:\s+[0-9a-f:]+\n)+)" % name, text, re.M)
        value = match.group(1)
        if "(0x" in value:
            found[name] = int(value.split("(0x")[1].rstrip(")"), 16)
        else:
            found[name] = int(re.sub(r"[\s:]", "", value), 16)
    return found


def big_endian(value):
    return value.to_bytes((value.bit_length() + 7) // 8, "big")


def own_record(magic, n, e, d):
    n, e = big_endian(n), big_endian(e)
    d = big_endian(d) if d else b""
    return magic + struct.pack("<IIII", len(n), len(e), len(d), 0) + n + e + d


def make(folder, bits):
    pem = os.path.join(folder, "key.pem")
    run("openssl", "genrsa", "-out", pem, str(bits))
    run("openssl", "rsa", "-in", pem, "-pubout", "-out", os.path.join(folder, "public.pem"))
    run("openssl", "rsa", "-in", pem, "-outform", "MSBLOB", "-out", os.path.join(folder, "key.blob"))
    k = numbers(pem)
    n, e, d = k["modulus"], k["publicExponent"], k["privateExponent"]
    with open(os.path.join(folder, "key.pri"), "wb") as out:
        out.write(own_record(b"PRI\0", n, e, d))
    with open(os.path.join(folder, "key.pub"), "wb") as out:
        out.write(own_record(b"PUB\0", n, e, 0))


def recover(folder, part):
    value = ET.parse(part).getroot().findtext("SignatureValue")
    signature = base64.b64decode(value)
    path = os.path.join(folder, "signature.bin")
    with open(path, "wb") as out:
        out.write(signature)
    digest = run("openssl", "pkeyutl", "-verifyrecover", "-pubin", "-inkey",
                 os.path.join(folder, "public.pem"), "-in", path)
    print(digest.hex())


def document_digest(items_folder, book, folder):
    sys.path.insert(0, items_folder)
    import quir_items
    items = quir_items.live_items(book)
    main = ET.fromstring(quir_items.plain(items["/__main.xml"]).decode("utf-8-sig"))
    body = main.find("DocBody")
    root = body.findtext("DocRoot").lstrip("/")
    base = "/" + root.rsplit("/", 1)[0] + "/"
    security = ET.fromstring(quir_items.plain(items["/" + body.findtext("SecDescription").lstrip("/")]))
    signature = security.find("Signature")
    with open(os.path.join(folder, "signature.xml"), "wb") as out:
        out.write(quir_items.plain(items[base + signature.findtext("SignatureFile")]))
    buffer = signature.get("TimeStamp").encode("utf-8")
    for name in sorted(items):
        if not name.startswith(base) or name == base + "Sec.xml" or name.startswith(base + "Signature/"):
            continue
        buffer += hashlib.sha1(quir_items.plain(items[name])).digest()
    print(hashlib.sha1(buffer).hexdigest())


if __name__ == "__main__":
    if sys.argv[1] == "--digest":
        document_digest(sys.argv[2], sys.argv[3], sys.argv[4])
    elif sys.argv[1] == "--recover":
        recover(sys.argv[2], sys.argv[3])
    else:
        make(sys.argv[1], int(sys.argv[2]))
