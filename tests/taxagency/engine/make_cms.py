#!/usr/bin/env python3
"""Writes a CMS SignedData (DER) with signers shaped as a test needs them:
signed attributes with a content type of any kind or none, a message digest
right, wrong or missing. The RSA signatures are openssl's (pkeyutl).

  make_cms.py OUT CONTENT SIGNER [SIGNER...]

SIGNER is CERT_DER,KEY_PEM,CONTENT_TYPE,DIGEST where CONTENT_TYPE is data,
signed-data or none, and DIGEST is good, wrong or none.
"""
import hashlib
import subprocess
import sys
import tempfile

OID_DATA = "1.2.840.113549.1.7.1"
OID_SIGNED_DATA = "1.2.840.113549.1.7.2"
OID_CONTENT_TYPE = "1.2.840.113549.1.9.3"
OID_MESSAGE_DIGEST = "1.2.840.113549.1.9.4"
OID_SHA256 = "2.16.840.1.101.3.4.2.1"
OID_RSA = "1.2.840.113549.1.1.1"


def tlv(tag, body):
    n = len(body)
    if n < 0x80:
        length = bytes([n])
    else:
        octets = n.to_bytes((n.bit_length() + 7) // 8, "big")
        length = bytes([0x80 | len(octets)]) + octets
    return bytes([tag]) + length + body


def oid(dotted):
    parts = [int(p) for p in dotted.split(".")]
    body = bytes([parts[0] * 40 + parts[1]])
    for value in parts[2:]:
        chunk = [value & 0x7F]
        value >>= 7
        while value:
            chunk.append(0x80 | (value & 0x7F))
            value >>= 7
        body += bytes(reversed(chunk))
    return tlv(0x06, body)


def seq(*items):
    return tlv(0x30, b"".join(items))


def der_set(*items):
    return tlv(0x31, b"".join(sorted(items)))


def algorithm(dotted):
    return seq(oid(dotted), b"\x05\x00")


def subject_key_identifier(cert_der):
    text = subprocess.run(["openssl", "x509", "-inform", "DER", "-noout", "-ext", "subjectKeyIdentifier"],
                          input=cert_der, capture_output=True, check=True).stdout.decode()
    return bytes.fromhex(text.splitlines()[-1].strip().replace(":", ""))


def rsa_sign_sha256(key_pem, data):
    with tempfile.NamedTemporaryFile() as digest:
        digest.write(hashlib.sha256(data).digest())
        digest.flush()
        return subprocess.run(["openssl", "pkeyutl", "-sign", "-inkey", key_pem, "-pkeyopt", "digest:sha256",
                               "-in", digest.name], capture_output=True, check=True).stdout


def signer_info(signer, content):
    cert_path, key_pem, content_type, digest = signer.split(",")
    cert = open(cert_path, "rb").read()
    attributes = []
    if content_type != "none":
        kind = OID_DATA if content_type == "data" else OID_SIGNED_DATA
        attributes.append(seq(oid(OID_CONTENT_TYPE), der_set(oid(kind))))
    if digest != "none":
        value = hashlib.sha256(content).digest()
        if digest == "wrong":
            value = bytes([value[0] ^ 1]) + value[1:]
        attributes.append(seq(oid(OID_MESSAGE_DIGEST), der_set(tlv(0x04, value))))
    signed = der_set(*attributes)
    info = seq(tlv(0x02, b"\x03"), tlv(0x80, subject_key_identifier(cert)), algorithm(OID_SHA256),
               b"\xa0" + signed[1:], algorithm(OID_RSA), tlv(0x04, rsa_sign_sha256(key_pem, signed)))
    return cert, info


def main():
    out, content_path, signer_args = sys.argv[1], sys.argv[2], sys.argv[3:]
    content = open(content_path, "rb").read()
    signers = [signer_info(signer, content) for signer in signer_args]
    certificates = b"".join(dict.fromkeys(cert for cert, _ in signers))
    signed_data = seq(tlv(0x02, b"\x03"), der_set(algorithm(OID_SHA256)),
                      seq(oid(OID_DATA), tlv(0xA0, tlv(0x04, content))), tlv(0xA0, certificates),
                      tlv(0x31, b"".join(sorted(info for _, info in signers))))
    open(out, "wb").write(seq(oid(OID_SIGNED_DATA), tlv(0xA0, signed_data)))


if __name__ == "__main__":
    main()
