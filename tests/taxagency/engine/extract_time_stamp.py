#!/usr/bin/env python3
"""Takes from a signed file (DER) the first signer's signature value and
the time-stamp token its unsigned attributes carry, for openssl ts -verify.

  extract_time_stamp.py SIGNED_DER SIGNATURE_OUT TOKEN_OUT
"""
import sys


def elements(data):
    """The (tag, contents) of the DER elements one after the other in `data`."""
    at = 0
    while at < len(data):
        tag, length = data[at], data[at + 1]
        at += 2
        if length & 0x80:
            octets = length & 0x7F
            length = int.from_bytes(data[at:at + octets], "big")
            at += octets
        yield tag, data[at:at + length]
        at += length


def main():
    signed, signature_out, token_out = sys.argv[1:4]
    (_, content_info), = elements(open(signed, "rb").read())
    explicit = list(elements(content_info))[1][1]
    (_, signed_data), = elements(explicit)
    signer_infos = list(elements(signed_data))[-1][1]
    signer_info = next(elements(signer_infos))[1]
    fields = dict(elements(signer_info))
    open(signature_out, "wb").write(fields[0x04])
    for _, attribute in elements(fields[0xA1]):
        kind, values = list(elements(attribute))
        if kind[1] == bytes.fromhex("2a864886f70d010910020e"):
            token = next(elements(values[1]))
            open(token_out, "wb").write(bytes([0x30]) + encoded_length(len(token[1])) + token[1])


def encoded_length(n):
    if n < 0x80:
        return bytes([n])
    octets = n.to_bytes((n.bit_length() + 7) // 8, "big")
    return bytes([0x80 | len(octets)]) + octets


if __name__ == "__main__":
    main()
