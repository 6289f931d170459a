#!/usr/bin/env python3
"""Independent reader for what the crypto facade writes: ECIES messages,
ECDSA signatures, RSA blocks and the X9.63 key derivation.

Each command takes hex arguments and prints its result as hex (or "valid" /
"invalid") on a line of its own; several commands may be given at once,
separated by "+". A malformed input exits with status 2.
"""
import hashlib
import hmac
import struct
import sys

CURVES = {}
try:
    from cryptography.hazmat.primitives import hashes
    from cryptography.hazmat.primitives.asymmetric import ec
    from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes
    from cryptography.exceptions import InvalidSignature
    CURVES = {"secp256k1": ec.SECP256K1(), "secp384r1": ec.SECP384R1(), "secp521r1": ec.SECP521R1()}
except ImportError:
    pass


def fail(why):
    print(why, file=sys.stderr)
    sys.exit(2)


def x963_sha1(secret, size):
    out = b""
    counter = 1
    while len(out) < size:
        out += hashlib.sha1(secret + struct.pack(">I", counter)).digest()
        counter += 1
    return out[:size]


def private_key(curve, scalar_hex):
    return ec.derive_private_key(int(scalar_hex, 16), CURVES[curve])


def ecies_decrypt(curve, scalar_hex, message_hex):
    msg = bytes.fromhex(message_hex)
    if len(msg) < 5:
        fail("short message")
    (p,) = struct.unpack_from("<I", msg, 1)
    point = msg[5:5 + p]
    if len(point) != p or point[0] not in (2, 3):
        fail("ephemeral point is not compressed")
    (m,) = struct.unpack_from("<I", msg, 5 + p)
    mac = msg[9 + p:9 + p + m]
    cipher = msg[9 + p + m:]
    if m != 20 or len(mac) != 20:
        fail("MAC length")
    peer = ec.EllipticCurvePublicKey.from_encoded_point(CURVES[curve], point)
    secret = private_key(curve, scalar_hex).exchange(ec.ECDH(), peer)
    keys = x963_sha1(secret, 36)
    if not hmac.compare_digest(hmac.new(keys[16:], cipher, hashlib.sha1).digest(), mac):
        fail("MAC does not match")
    dec = Cipher(algorithms.AES(keys[:16]), modes.CTR(bytes(16))).decryptor()
    return (dec.update(cipher) + dec.finalize()).hex()


def ecdsa_verify(curve, point_hex, signature_hex, data_hex):
    key = ec.EllipticCurvePublicKey.from_encoded_point(CURVES[curve], bytes.fromhex(point_hex))
    try:
        key.verify(bytes.fromhex(signature_hex), bytes.fromhex(data_hex), ec.ECDSA(hashes.SHA256()))
        return "valid"
    except InvalidSignature:
        return "invalid"


def ecdh_sha1(curve, scalar_hex, point_hex):
    peer = ec.EllipticCurvePublicKey.from_encoded_point(CURVES[curve], bytes.fromhex(point_hex))
    return hashlib.sha1(private_key(curve, scalar_hex).exchange(ec.ECDH(), peer)).hexdigest()


def ec_public_point(curve, scalar_hex):
    from cryptography.hazmat.primitives import serialization
    key = private_key(curve, scalar_hex).public_key()
    return key.public_bytes(serialization.Encoding.X962, serialization.PublicFormat.UncompressedPoint).hex()


def rsa_unpad(n_hex, exponent_hex, block_hex, block_type):
    n = int(n_hex, 16)
    size = (n.bit_length() + 7) // 8
    block = pow(int(block_hex, 16), int(exponent_hex, 16), n).to_bytes(size, "big")
    if block[0] != 0 or block[1] != block_type:
        fail("not a PKCS #1 block of type %d" % block_type)
    end = block.index(0, 2)
    pad = block[2:end]
    if len(pad) < 8 or (block_type == 1 and pad != b"\xff" * len(pad)):
        fail("bad padding")
    return block[end + 1:].hex()


COMMANDS = {
    "kdf": lambda secret, size: x963_sha1(bytes.fromhex(secret), int(size)).hex(),
    "ecies-decrypt": ecies_decrypt,
    "ecdsa-verify": ecdsa_verify,
    "ecdh-sha1": ecdh_sha1,
    "ec-public-point": ec_public_point,
    # RSA: recover the data of a block type 1 (signature) with e, or of a
    # block type 2 (encryption) with d.
    "rsa-recover": lambda n, e, block: rsa_unpad(n, e, block, 1),
    "rsa-decrypt": lambda n, d, block: rsa_unpad(n, d, block, 2),
}

if __name__ == "__main__":
    commands = [[]]
    for arg in sys.argv[1:]:
        if arg == "+":
            commands.append([])
        else:
            commands[-1].append(arg)
    for command in commands:
        if not command or command[0] not in COMMANDS:
            fail("usage: crypto_checker.py {%s} args... [+ command args...]" % ",".join(COMMANDS))
        print(COMMANDS[command[0]](*command[1:]))
