#!/usr/bin/env python3
"""Writes the committed seed corpora and reproducers of the fuzz targets.

Every input is made by hand here, from its structure: nothing is signed for
real and no certificate of any authority is involved (tools/run-fuzzers.sh
adds real ones made with openssl at fuzzing time, in the build folder).

    fuzz/make-seeds.py          rewrites fuzz/corpus and fuzz/reproducers
"""
import base64
import os
import shutil

HERE = os.path.dirname(os.path.abspath(__file__))


def length(n):
    if n < 0x80:
        return bytes([n])
    octets = n.to_bytes((n.bit_length() + 7) // 8, "big")
    return bytes([0x80 | len(octets)]) + octets


def tlv(tag, *parts):
    body = b"".join(parts)
    return bytes([tag]) + length(len(body)) + body


def indefinite(tag, *parts):
    return bytes([tag, 0x80]) + b"".join(parts) + b"\0\0"


def nested(tag, levels, inner=b""):
    return bytes([tag, 0x80]) * levels + inner + b"\0\0" * levels


def oid(dotted):
    arcs = [int(a) for a in dotted.split(".")]
    out = bytearray([arcs[0] * 40 + arcs[1]])
    for arc in arcs[2:]:
        chunk = [arc & 0x7F]
        arc >>= 7
        while arc:
            chunk.insert(0, 0x80 | (arc & 0x7F))
            arc >>= 7
        out += bytes(chunk)
    return tlv(0x06, bytes(out))


SEQ, SET, INT, OCTETS, NULL = 0x30, 0x31, 0x02, 0x04, tlv(0x05)
DATA, SIGNED_DATA = "1.2.840.113549.1.7.1", "1.2.840.113549.1.7.2"
SHA256, RSA = "2.16.840.1.101.3.4.2.1", "1.2.840.113549.1.1.1"
DOCUMENT = b"Factura 2024/0001\r\nImporte: 121,00 EUR\r\n"


def name(common_name):
    return tlv(SEQ, tlv(SET, tlv(SEQ, oid("2.5.4.6"), tlv(0x13, b"ES"))),
               tlv(SET, tlv(SEQ, oid("2.5.4.3"), tlv(0x0C, common_name.encode()))))


def time_stamp_token():
    """A token's structure: a TSTInfo with every optional field, and its
    signer with made-up signature."""
    tst_info = tlv(SEQ, tlv(INT, b"\x01"), oid("1.2.3.4.1"), tlv(SEQ, tlv(SEQ, oid(SHA256), NULL),
                                                                   tlv(OCTETS, bytes(range(32)))),
                   tlv(INT, b"\x07"), tlv(0x18, b"20260229120000.25Z"), tlv(SEQ, tlv(INT, b"\x01")),
                   tlv(0x01, b"\x00"), tlv(INT, b"\x12\x34"), tlv(0xA0, tlv(0xA4, name("KWZ SEMILLA TSA"))))
    attributes = b"".join([
        tlv(SEQ, oid("1.2.840.113549.1.9.3"), tlv(SET, oid("1.2.840.113549.1.9.16.1.4"))),
        tlv(SEQ, oid("1.2.840.113549.1.9.4"), tlv(SET, tlv(OCTETS, bytes(32)))),
    ])
    stamper = tlv(SEQ, tlv(INT, b"\x01"), tlv(SEQ, name("KWZ SEMILLA CA"), tlv(INT, b"\x09")),
                  tlv(SEQ, oid(SHA256)), tlv(0xA0, attributes), tlv(SEQ, oid(RSA), NULL),
                  tlv(OCTETS, bytes([0x3C]) * 128))
    signed = tlv(SEQ, tlv(INT, b"\x03"), tlv(SET, tlv(SEQ, oid(SHA256))),
                 tlv(SEQ, oid("1.2.840.113549.1.9.16.1.4"), tlv(0xA0, tlv(OCTETS, tst_info))),
                 tlv(0xA0, certificate("KWZ SEMILLA TSA", 9)), tlv(SET, stamper))
    return tlv(SEQ, oid(SIGNED_DATA), tlv(0xA0, signed))


def signer_info(serial, unsigned=b""):
    attributes = b"".join([
        tlv(SEQ, oid("1.2.840.113549.1.9.3"), tlv(SET, oid(DATA))),
        tlv(SEQ, oid("1.2.840.113549.1.9.5"), tlv(SET, tlv(0x17, b"240229120000Z"))),
        tlv(SEQ, oid("1.2.840.113549.1.9.4"), tlv(SET, tlv(OCTETS, bytes(range(32))))),
    ])
    return tlv(SEQ, tlv(INT, b"\x01"), tlv(SEQ, name("KWZ SEMILLA CA"), tlv(INT, bytes([serial]))),
               tlv(SEQ, oid(SHA256)), tlv(0xA0, attributes), tlv(SEQ, oid(RSA), NULL),
               tlv(OCTETS, bytes([0x5A]) * 128), unsigned)


def certificate(common_name, serial, alternative_names=None):
    """A certificate's structure with a made-up key and signature."""
    alternative_names = alternative_names or tlv(SEQ, tlv(0x81, b"clerk@example.com"))
    spki = tlv(SEQ, tlv(SEQ, oid(RSA), NULL),
               tlv(0x03, b"\0" + tlv(SEQ, tlv(INT, b"\x00" + bytes([0xC3]) * 64), tlv(INT, b"\x01\x00\x01"))))
    extensions = tlv(0xA3, tlv(SEQ,
        tlv(SEQ, oid("2.5.29.19"), tlv(0x01, b"\xff"), tlv(OCTETS, tlv(SEQ))),
        tlv(SEQ, oid("2.5.29.15"), tlv(OCTETS, tlv(0x03, b"\x06\xc0"))),
        tlv(SEQ, oid("2.5.29.31"), tlv(OCTETS, tlv(SEQ, tlv(SEQ, tlv(0xA0, tlv(0xA0,
            tlv(0x86, b"http://127.0.0.1/semilla.crl"))))))),
        tlv(SEQ, oid("1.3.6.1.5.5.7.1.1"), tlv(OCTETS, tlv(SEQ, tlv(SEQ, oid("1.3.6.1.5.5.7.48.2"),
            tlv(0x86, b"http://127.0.0.1/semilla.crt"))))),
        tlv(SEQ, oid("2.5.29.17"), tlv(OCTETS, alternative_names)),
    ))
    tbs = tlv(SEQ, tlv(0xA0, tlv(INT, b"\x02")), tlv(INT, bytes([serial])), tlv(SEQ, oid("1.2.840.113549.1.1.11"), NULL),
              name("KWZ SEMILLA CA"), tlv(SEQ, tlv(0x17, b"240101000000Z"), tlv(0x18, b"20991231235959Z")),
              name(common_name), spki, extensions)
    return tlv(SEQ, tbs, tlv(SEQ, oid("1.2.840.113549.1.1.11"), NULL), tlv(0x03, b"\0" + bytes([0x77]) * 64))


def signed_data(signers, content=DOCUMENT, certificates=(), digest_algorithms=None, crls=b"", chunk=0):
    wrap = (lambda tag, *p: indefinite(tag, *p)) if chunk else tlv
    encap = oid(DATA)
    if content is not None:
        if chunk:
            pieces = [tlv(OCTETS, content[i:i + chunk]) for i in range(0, len(content), chunk)]
            octets = indefinite(0x24, *pieces)
        else:
            octets = tlv(OCTETS, content)
        encap += wrap(0xA0, octets)
    fields = [tlv(INT, b"\x01"), digest_algorithms or tlv(SET, tlv(SEQ, oid(SHA256))), wrap(SEQ, encap)]
    if certificates:
        fields.append(wrap(0xA0, *certificates))
    if crls:
        fields.append(crls)
    fields.append(wrap(SET, *signers))
    return wrap(SEQ, oid(SIGNED_DATA), wrap(0xA0, wrap(SEQ, *fields)))


def text(der):
    encoded = base64.b64encode(der)
    return b"".join(encoded[i:i + 64] + b"\r\n" for i in range(0, len(encoded), 64))


def write(folder, files):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for file_name, data in files.items():
        with open(os.path.join(folder, file_name), "wb") as f:
            f.write(data)


def main():
    one = signer_info(1)
    cert = certificate("EMPRESA SEMILLA SL - CIF B12345674", 1)
    # signed_file: the first octet picks the form (see signed_file_fuzzer.cpp).
    write(os.path.join(HERE, "corpus", "signed_file"), {
        "der-one-signer": b"\x00" + signed_data([one], certificates=[cert]),
        "ber-two-signers-chunked": b"\x02" + signed_data([one, signer_info(2)], certificates=[cert], chunk=7),
        "text-one-signer": b"\x01" + text(signed_data([one], certificates=[cert])),
        "text-no-breaks": b"\x03" + base64.b64encode(signed_data([one])),
        "detached": b"\x00" + signed_data([one], content=None),
        "certificates-only": b"\x00" + signed_data([], content=None, certificates=[cert]),
        "with-crls": b"\x04" + signed_data([one], crls=tlv(0xA1, tlv(SEQ, tlv(SEQ)))),
        "time-stamped": b"\x00" + signed_data([signer_info(3, tlv(0xA1, tlv(SEQ, oid("1.2.840.113549.1.9.16.2.14"),
                                                                        tlv(SET, time_stamp_token()))))],
                                               certificates=[cert]),
    })
    write(os.path.join(HERE, "reproducers", "signed_file"), {
        # Skipping these once recursed per level and overflowed the stack.
        "nested-digest-algorithms-15000": b"\x00" + signed_data([one], digest_algorithms=nested(SET, 15000)),
        "nested-crls-15000": b"\x00" + signed_data([one], crls=nested(0xA1, 15000)),
        "nested-crls-15000-unclosed": b"\x00" + signed_data([one], crls=nested(0xA1, 15000)[:-2]),
        # A certificates-only structure, answered as a detached signature.
        "certificates-only": b"\x00" + signed_data([], content=None, certificates=[cert]),
        # Lengths far beyond the bytes that follow.
        "certificate-declares-16m": b"\x00" + signed_data([one], certificates=[b"\x30\x84\x01\x00\x00\x00\x02\x01\x07"]),
    })
    write(os.path.join(HERE, "corpus", "asn1_der"), {
        "sequence-of-primitives": tlv(SEQ, tlv(INT, b"\x05"), oid("1.2.840.113549.1.1.11"), tlv(0x0C, "añ".encode()),
                                      tlv(0x03, b"\x06\xc0"), NULL, tlv(0x01, b"\xff"), tlv(0x17, b"240101000000Z")),
        "indefinite": indefinite(SEQ, tlv(INT, b"\x01"), indefinite(0x24, tlv(OCTETS, b"ab"), tlv(OCTETS, b"cd"))),
        "long-tag-and-length": b"\x9f\x81\x00\x01\x07" + b"\x04\x82\x00\x03abc",
        "certificate-shape": cert,
        "signed-data": signed_data([one], certificates=[cert]),
    })
    write(os.path.join(HERE, "reproducers", "asn1_der"), {
        "nested-indefinite-15000": nested(SEQ, 15000),
        "nested-definite-2000": b"".join(b"\x30\x84" + (6 * (2000 - i)).to_bytes(4, "big") for i in range(1, 2001)),
    })
    write(os.path.join(HERE, "corpus", "x509_certificate"), {
        "certificate-shape-der": cert,
        "certificate-shape-pem-body": text(cert),
        "certificate-shape-utf16": text(cert).decode().encode("utf-16-le"),
        "person": certificate("GARCIA LOPEZ MARIA - NIF 12345678Z", 2),
    })
    write(os.path.join(HERE, "reproducers", "x509_certificate"), {
        "nested-alternative-names-5000": certificate("PROFUNDO", 3, alternative_names=nested(SEQ, 5000)),
    })


if __name__ == "__main__":
    main()
