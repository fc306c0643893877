#!/usr/bin/env python3
"""Writes a CMS SignedData (DER) of one signer whose signature carries a
time-stamp token made here, shaped as a test needs it: of any time, signed
by any certificate, over this signature or another one. The RSA signatures
are openssl's (pkeyutl, through make_cms.py).

  stamp_cms.py OUT CONTENT SIGNER_DER SIGNER_KEY TSA_DER TSA_KEY GENTIME IMPRINT [CHAIN_DER...]

GENTIME is YYYYMMDDhhmmssZ; IMPRINT is own (the token is about this
signature) or other (about another one). The token carries TSA_DER and
the CHAIN_DER certificates, and so does the signed file beside SIGNER_DER.
"""
import hashlib
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_cms import (OID_CONTENT_TYPE, OID_DATA, OID_MESSAGE_DIGEST, OID_RSA, OID_SHA256, OID_SIGNED_DATA,  # noqa: E402
                      algorithm, der_set, oid, rsa_sign_sha256, seq, subject_key_identifier, tlv)

OID_TST_INFO = "1.2.840.113549.1.9.16.1.4"
OID_TIME_STAMP_TOKEN = "1.2.840.113549.1.9.16.2.14"


def signer_info(cert, key_pem, content_type, digest, unsigned=b""):
    """A SignerInfo by subject key identifier over `digest` of content of
    `content_type`; returns it and its signature value."""
    signed = der_set(seq(oid(OID_CONTENT_TYPE), der_set(oid(content_type))),
                     seq(oid(OID_MESSAGE_DIGEST), der_set(tlv(0x04, digest))))
    signature = rsa_sign_sha256(key_pem, signed)
    info = seq(tlv(0x02, b"\x03"), tlv(0x80, subject_key_identifier(cert)), algorithm(OID_SHA256),
               b"\xa0" + signed[1:], algorithm(OID_RSA), tlv(0x04, signature), unsigned)
    return info, signature


def signed_data(content_type, content, certificates, info):
    body = seq(tlv(0x02, b"\x03"), der_set(algorithm(OID_SHA256)),
               seq(oid(content_type), tlv(0xA0, tlv(0x04, content))), tlv(0xA0, b"".join(certificates)),
               der_set(info))
    return seq(oid(OID_SIGNED_DATA), tlv(0xA0, body))


def token(tsa_cert, tsa_key, gen_time, imprinted, chain):
    tst_info = seq(tlv(0x02, b"\x01"), oid("1.2.3.4.1"),
                   seq(algorithm(OID_SHA256), tlv(0x04, hashlib.sha256(imprinted).digest())),
                   tlv(0x02, os.urandom(8).lstrip(b"\x00") or b"\x01"), tlv(0x18, gen_time.encode()))
    info, _ = signer_info(tsa_cert, tsa_key, OID_TST_INFO, hashlib.sha256(tst_info).digest())
    return signed_data(OID_TST_INFO, tst_info, [tsa_cert] + chain, info)


def main():
    out, content_path, signer_der, signer_key, tsa_der, tsa_key, gen_time, imprint = sys.argv[1:9]
    chain = [open(path, "rb").read() for path in sys.argv[9:]]
    content = open(content_path, "rb").read()
    cert = open(signer_der, "rb").read()
    digest = hashlib.sha256(content).digest()
    _, signature = signer_info(cert, signer_key, OID_DATA, digest)
    imprinted = signature if imprint == "own" else hashlib.sha256(signature).digest()
    stamp = token(open(tsa_der, "rb").read(), tsa_key, gen_time, imprinted, chain)
    unsigned = tlv(0xA1, seq(oid(OID_TIME_STAMP_TOKEN), der_set(stamp)))
    # The same signed attributes signed again: PKCS#1 v1.5 gives the same value.
    info, again = signer_info(cert, signer_key, OID_DATA, digest, unsigned)
    assert again == signature
    open(out, "wb").write(signed_data(OID_DATA, content, [cert] + chain, info))


if __name__ == "__main__":
    main()
