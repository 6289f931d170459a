#!/usr/bin/env python3
"""Independent reference of the settings cipher helpers.

  cipher_check.py rc4like <key hex> <data hex>          the RC4-type stream cipher
  cipher_check.py cts <des3|cast5|idea> <key> <iv> <data>  CBC with ciphertext stealing
                                                          (last two blocks swapped)
Prints the result as hex.
"""
import sys
import warnings

warnings.simplefilter("ignore")


def rc4like(key, data):
    state = list(range(256))
    keys = [key[i % len(key)] for i in range(256)]
    j = 0
    for i in range(256):
        j = (j + state[i] + keys[i]) % 256
        state[i] = state[j]  # no exchange in this key schedule
    out = bytearray()
    x = y = 0
    for byte in data:
        x = (x + 1) % 256
        y = (y + state[x]) % 256
        state[x], state[y] = state[y], state[x]
        out.append(byte ^ state[(state[x] + state[y]) % 256])
    return bytes(out)


def block_encryptor(name, key):
    from cryptography.hazmat.primitives.ciphers import Cipher, modes
    try:
        from cryptography.hazmat.decrepit.ciphers import algorithms
    except ImportError:
        from cryptography.hazmat.primitives.ciphers import algorithms
    algorithm = {"des3": algorithms.TripleDES, "cast5": algorithms.CAST5, "idea": algorithms.IDEA}[name](key)
    encryptor = Cipher(algorithm, modes.ECB()).encryptor()
    return lambda block: encryptor.update(block)


def cts(name, key, iv, data):
    encrypt = block_encryptor(name, key)
    size = 8
    blocks = [data[i:i + size] for i in range(0, len(data), size)]
    tail = len(blocks[-1])
    blocks[-1] = blocks[-1] + bytes(size - tail)
    chain, out = iv, []
    for block in blocks:
        chain = encrypt(bytes(a ^ b for a, b in zip(block, chain)))
        out.append(chain)
    if len(out) >= 2:
        out[-2], out[-1] = out[-1], out[-2][:tail]
    return b"".join(out)


def main():
    mode = sys.argv[1]
    if mode == "rc4like":
        result = rc4like(bytes.fromhex(sys.argv[2]), bytes.fromhex(sys.argv[3]))
    else:
        result = cts(sys.argv[2], *(bytes.fromhex(a) for a in sys.argv[3:6]))
    print(result.hex())


if __name__ == "__main__":
    main()
