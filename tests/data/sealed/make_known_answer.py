#!/usr/bin/python3
"""Makes the sealed-text known answer with implementations other than Pixtarn's own code.

The message is built here from the format description alone (docs/strong-encryption.md): the key comes
from PyNaCl's Argon2id, the ciphertext from PyNaCl's XChaCha20-Poly1305, the framing and armour from
Python's struct and base64. Where the reference Argon2 library (libargon2) and python3-cryptography
(OpenSSL) are present, the same message is made a second time with those and a HChaCha20 written from
RFC 8439's quarter round, so the vector does not rest on libsodium alone.

Run once with Debian's /usr/bin/python3 (python3-nacl, optionally libargon2-1 and python3-cryptography):
    /usr/bin/python3 tests/data/sealed/make_known_answer.py
It writes known-answer.txt beside itself; tests/test_StrongCipher.cpp holds the same inputs.
"""
import base64
import ctypes
import ctypes.util
import pathlib
import struct

import nacl.bindings as sodium

PASSPHRASE = "Kühle Brise über dem Hafen".encode("cp1252")
PLAINTEXT = ("Treffpunkt: Brücke am Fluss, Dienstag 7 Uhr.\r\n"
             "Größe: 3 × 4 m – Preis 12 €.\r\n"
             "\tEnde\r\n").encode("cp1252")
SALT = bytes(range(0x10, 0x20))
NONCE = bytes(range(0xA0, 0xB8))
OPSLIMIT = 3
MEMLIMIT_KIB = 256 * 1024


def header():
    return b"PXT" + bytes([1, 1]) + struct.pack("<II", OPSLIMIT, MEMLIMIT_KIB) + SALT + NONCE


def armour(message):
    text = base64.b64encode(message).decode("ascii")
    lines = ["-----BEGIN PIXTARN-----"] + [text[i:i + 64] for i in range(0, len(text), 64)]
    return "\r\n".join(lines + ["-----END PIXTARN-----"]).encode("ascii")


def sealed_with_pynacl():
    key = sodium.crypto_pwhash_alg(32, PASSPHRASE, SALT, OPSLIMIT, MEMLIMIT_KIB * 1024,
                                   sodium.crypto_pwhash_ALG_ARGON2ID13)
    head = header()
    return armour(head + sodium.crypto_aead_xchacha20poly1305_ietf_encrypt(PLAINTEXT, head, NONCE, key))


def hchacha20(key, nonce16):
    def rotl(v, n):
        return ((v << n) & 0xFFFFFFFF) | (v >> (32 - n))

    def quarter(s, a, b, c, d):
        s[a] = (s[a] + s[b]) & 0xFFFFFFFF; s[d] = rotl(s[d] ^ s[a], 16)
        s[c] = (s[c] + s[d]) & 0xFFFFFFFF; s[b] = rotl(s[b] ^ s[c], 12)
        s[a] = (s[a] + s[b]) & 0xFFFFFFFF; s[d] = rotl(s[d] ^ s[a], 8)
        s[c] = (s[c] + s[d]) & 0xFFFFFFFF; s[b] = rotl(s[b] ^ s[c], 7)

    state = list(struct.unpack("<4I", b"expand 32-byte k") + struct.unpack("<8I", key) + struct.unpack("<4I", nonce16))
    for _ in range(10):
        quarter(state, 0, 4, 8, 12); quarter(state, 1, 5, 9, 13)
        quarter(state, 2, 6, 10, 14); quarter(state, 3, 7, 11, 15)
        quarter(state, 0, 5, 10, 15); quarter(state, 1, 6, 11, 12)
        quarter(state, 2, 7, 8, 13); quarter(state, 3, 4, 9, 14)
    return struct.pack("<8I", *(state[0:4] + state[12:16]))


def sealed_with_reference_libraries():
    """None when libargon2 or python3-cryptography is missing."""
    path = ctypes.util.find_library("argon2")
    try:
        from cryptography.hazmat.primitives.ciphers.aead import ChaCha20Poly1305
    except ImportError:
        return None
    if not path:
        return None
    argon2 = ctypes.CDLL(path)
    size, u32, pointer = ctypes.c_size_t, ctypes.c_uint32, ctypes.c_char_p
    argon2.argon2id_hash_raw.argtypes = [u32, u32, u32, pointer, size, pointer, size, ctypes.c_void_p, size]
    key = ctypes.create_string_buffer(32)
    # argon2id_hash_raw(t_cost, m_cost in KiB, parallelism, pwd, pwdlen, salt, saltlen, hash, hashlen)
    status = argon2.argon2id_hash_raw(OPSLIMIT, MEMLIMIT_KIB, 1, PASSPHRASE, len(PASSPHRASE), SALT, len(SALT),
                                      key, 32)
    assert status == 0, status
    subkey = hchacha20(key.raw, NONCE[:16])
    head = header()
    return armour(head + ChaCha20Poly1305(subkey).encrypt(b"\0\0\0\0" + NONCE[16:], PLAINTEXT, head))


def main():
    sealed = sealed_with_pynacl()
    second = sealed_with_reference_libraries()
    if second is None:
        print("libargon2 or python3-cryptography missing: second implementation skipped")
    else:
        assert second == sealed, "the two implementations disagree"
        print("PyNaCl and libargon2 + OpenSSL agree")
    target = pathlib.Path(__file__).with_name("known-answer.txt")
    target.write_bytes(sealed)
    print(f"{target}: {len(sealed)} bytes")


if __name__ == "__main__":
    main()
