#!/usr/bin/env python3
"""Checks pdfprobe on files that qpdf encrypts with the Standard security
handler (RC4 40 and 128 bits, AES-128, AES-256 revisions 5 and 6, with and
without metadata encryption, with object streams): the document key against
qpdf --show-encryption-key, the permissions against qpdf --show-encryption,
every object against qpdf's JSON and every stream against
qpdf --filtered-stream-data, with the user and with the owner password; files
with an empty user password open without one; wrong passwords fail.

usage: check_encryption.py PDFPROBE"""
import hashlib
import json
import os
import re
import struct
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import check_pdfprobe  # noqa: E402
import pdf_fixtures  # noqa: E402

from check_pdfprobe import fail, run, same  # noqa: E402

USER, OWNER = "user pw", "owner-pw"
WEAK = ["--allow-weak-crypto"]
# name: (user password, qpdf options after --encrypt U O)
VARIANTS = {
    "rc4-40": (USER, ["40"], WEAK),
    "rc4-128-r3": (USER, ["128", "--use-aes=n"], WEAK),
    "rc4-128-r4": ("", ["128", "--force-V4", "--use-aes=n"], WEAK),
    "rc4-128-r4-clear-metadata": (USER, ["128", "--force-V4", "--use-aes=n", "--cleartext-metadata"], WEAK),
    "aes-128": (USER, ["128", "--use-aes=y"], []),
    "aes-128-clear-metadata": (USER, ["128", "--use-aes=y", "--cleartext-metadata"], []),
    "aes-256-r5": (USER, ["256", "--force-R5"], WEAK),
    "aes-256-r6": (USER, ["256"], []),
    "aes-256-r6-empty-user": ("", ["256", "--print=none", "--modify=none", "--extract=n"], []),
    "aes-256-r6-objstm": (USER, ["256"], ["--object-streams=generate"]),
    "rc4-128-permissions": (USER, ["128", "--use-aes=n", "--print=none", "--modify=annotate", "--extract=n",
                                   "--assemble=n"], WEAK),
}
# pdfprobe's permission lines and the qpdf lines of the same bits.
PERMISSIONS = {"print": "print low resolution", "modify": "modify other", "copy": "extract for any purpose",
               "assemble": "modify document assembly"}


PADDING = bytes.fromhex("28BF4E5E4E758A4164004E56FFFA01082E2E00B6D0683E802F0CA9FE6453697A")


def rc4(key, data):
    state = list(range(256))
    j = 0
    for i in range(256):
        j = (j + state[i] + key[i % len(key)]) & 255
        state[i], state[j] = state[j], state[i]
    out = bytearray()
    i = j = 0
    for byte in data:
        i = (i + 1) & 255
        j = (j + state[i]) & 255
        state[i], state[j] = state[j], state[i]
        out.append(byte ^ state[(state[i] + state[j]) & 255])
    return bytes(out)


def padded(password):
    return (password.encode() + PADDING)[:32]


def rc4_file(user, owner, key_bytes=16, strf_identity=True):
    """A file encrypted here with RC4: V 4 with streams under a V2 crypt filter
    and strings under /Identity (kept as stored), or V 2 revision 3 with a key
    of key_bytes (40 bits: the 50 re-hashings take 5 bytes each)."""
    file_id = bytes.fromhex("00112233445566778899aabbccddeeff")
    permissions = -4
    digest = hashlib.md5(padded(owner)).digest()
    for _ in range(50):
        digest = hashlib.md5(digest).digest()
    o_entry = padded(user)
    for i in range(20):
        o_entry = rc4(bytes(b ^ i for b in digest[:key_bytes]), o_entry)
    key = hashlib.md5(padded(user) + o_entry + struct.pack("<i", permissions) + file_id).digest()
    for _ in range(50):
        key = hashlib.md5(key[:key_bytes]).digest()
    key = key[:key_bytes]
    u_entry = hashlib.md5(PADDING + file_id).digest()
    for i in range(20):
        u_entry = rc4(bytes(b ^ i for b in key), u_entry)
    u_entry += bytes(16)
    objs = pdf_fixtures.objects_of(pages=2)
    for number, body in pdf_fixtures.bodies_of(pdf_fixtures.document_with_strings()).items():
        objs[number] = body

    def object_key(number):
        return hashlib.md5(key + struct.pack("<I", number)[:3] + b"\0\0").digest()[:min(key_bytes + 5, 16)]

    for number, body in list(objs.items()):
        start = body.find(b"stream\n")
        end = body.rfind(b"\nendstream")
        if start >= 0 and end >= 0:
            body = body[:start + 7] + rc4(object_key(number), body[start + 7:end]) + body[end:]
        if not strf_identity:
            # Literal strings without escapes become hexadecimal strings of their cipher text.
            body = re.sub(rb"\(([^()\\]*)\)", lambda m: b"<" + rc4(object_key(number), m.group(1)).hex().encode()
                          + b">", body) if start < 0 else body
        objs[number] = body
    if strf_identity:
        objs[50] = (b"<< /Filter /Standard /V 4 /R 4 /Length 128 /CF << /StdCF << /CFM /V2 /Length 16 "
                    b"/AuthEvent /DocOpen >> >> /StmF /StdCF /StrF /Identity /O <%s> /U <%s> /P %d >>"
                    % (o_entry.hex().encode(), u_entry.hex().encode(), permissions))
    else:
        objs[50] = (b"<< /Filter /Standard /V 2 /R 3 /Length %d /O <%s> /U <%s> /P %d >>"
                    % (8 * key_bytes, o_entry.hex().encode(), u_entry.hex().encode(), permissions))
    return pdf_fixtures.write(objs, trailer_extra=b"/Info 8 0 R /Encrypt 50 0 R /ID [<%s> <%s>] " % (
        file_id.hex().encode(), file_id.hex().encode()))


def probe(tool, *args):
    r = run([tool, *args])
    return r.returncode, r.stdout


def qpdf(password, *args):
    return run(["qpdf", f"--password={password}", *args]).stdout


def check_key(tool, path, label, password):
    code, out = probe(tool, "key", path, f"--password={password}")
    if code != 0:
        fail(f"{label}: does not open with {password!r}")
        return False
    ours = dict(line.split(" = ", 1) for line in out.decode().splitlines() if " = " in line)
    theirs = qpdf(password, "--show-encryption-key", "--show-encryption", path).decode()
    key = re.search(r"^Encryption key = (\w+)", theirs, re.M).group(1)
    if ours.get("Encryption key") != key:
        fail(f"{label}: key {ours.get('Encryption key')}, qpdf {key}")
    if ours.get("P") != re.search(r"^P = (-?\d+)", theirs, re.M).group(1):
        fail(f"{label}: P differs")
    revision = int(re.search(r"^R = (\d+)", theirs, re.M).group(1))
    for line in out.decode().splitlines():
        what, _, allowed = line.partition(": ")
        if what in PERMISSIONS and (what != "assemble" or revision >= 3):
            m = re.search(rf"^{PERMISSIONS[what]}: (\w+( \w+)?)", theirs, re.M)
            if m.group(1) != allowed:
                fail(f"{label}: {what} {allowed}, qpdf {m.group(1)}")
    return True


def check_objects(tool, path, label, password):
    code, out = probe(tool, "objects", path, f"--password={password}")
    ours = {}
    for line in out.decode().splitlines():
        head, _, text = line.partition(": ")
        n, g = head.split()
        ours[(int(n), int(g))] = json.loads(text)
    data = json.loads(qpdf(password, "--json=2", "--json-key=qpdf", path))
    streams = []
    for key, value in data["qpdf"][1].items():
        m = re.match(r"obj:(\d+) (\d+) R", key)
        if not m:
            continue
        number = (int(m.group(1)), int(m.group(2)))
        value = {"stream": value["stream"]} if "stream" in value else value["value"]
        if "stream" in value:
            streams.append(number)
        if number not in ours or not same(ours[number], value):
            fail(f"{label}: object {number} differs: {json.dumps(ours.get(number))[:160]} / "
                 f"{json.dumps(value)[:160]}")
    for number, generation in streams:
        code, mine = probe(tool, "stream", path, str(number), str(generation), f"--password={password}")
        theirs = qpdf(password, f"--show-object={number},{generation}", "--filtered-stream-data", path)
        if mine != theirs:
            fail(f"{label}: stream {number} differs ({len(mine)} bytes, qpdf {len(theirs)})")


def main():
    tool = sys.argv[1]
    with tempfile.TemporaryDirectory() as work:
        base = os.path.join(work, "base.pdf")
        open(base, "wb").write(pdf_fixtures.document_with_strings())
        for name, (user, options, extra) in VARIANTS.items():
            path = os.path.join(work, name + ".pdf")
            r = run(["qpdf", *extra, "--encrypt", user, OWNER, *options, "--", base, path])
            if r.returncode not in (0, 3):
                fail(f"{name}: qpdf could not encrypt: {r.stderr.decode()}")
                continue
            for password in {user or "", OWNER}:
                label = f"{name} ({'owner' if password == OWNER else 'user'})"
                if check_key(tool, path, label, password):
                    check_objects(tool, path, label, password)
            code, _ = probe(tool, "open", path)
            if (code == 0) != (user == ""):
                fail(f"{name}: opened without a password: {code == 0}")
            code, _ = probe(tool, "open", path, "--password=wrong")
            if (code == 0) != (user == ""):
                fail(f"{name}: a wrong password gave {code}")
        path = os.path.join(work, "strf-identity.pdf")
        open(path, "wb").write(rc4_file(USER, OWNER))
        for password in (USER, OWNER):
            label = f"strf identity ({'owner' if password == OWNER else 'user'})"
            if check_key(tool, path, label, password):
                check_objects(tool, path, label, password)
        r3 = os.path.join(work, "r3-40.pdf")
        open(r3, "wb").write(rc4_file(USER, OWNER, key_bytes=5, strf_identity=False))
        if check_key(tool, r3, "r3 40 bits (user)", USER):
            check_objects(tool, r3, "r3 40 bits (user)", USER)
        code, out = probe(tool, "obj", path, "8", f"--password={USER}")
        if b"Caf" not in bytes.fromhex(re.search(rb'"/Title":"b:([0-9a-f]*)"', out).group(1).decode()):
            fail("strf identity: the title string was not kept as stored")
    return check_pdfprobe.report()


if __name__ == "__main__":
    sys.exit(main())
