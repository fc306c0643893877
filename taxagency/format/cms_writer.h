#pragma once
// The layout of a CMS SignedData (RFC 5652) with the document attached,
// SHA-256 and an RSA PKCS#1 v1.5 signature over the signed attributes
// (content type, signing time, message digest), in DER.
//
// All lengths are known before the content is read: the document's size is
// known and the digest and signature have fixed sizes. So the signed file is
// written in one pass: Prefix(), then the document's octets, then Tail().
// Unsigned attributes (a time-stamp token over the signature) must then be
// known before the first octet is written: a file that carries one is
// written after the signature is made.

#include <vector>

#include "taxagency/format/der.h"
#include "taxagency/format/sha256.h"
#include "taxagency/format/utc_time.h"

namespace kwz::taxagency {

struct SignerIdentity {
  Bytes certificate;                 // the signer's certificate, DER
  std::vector<Bytes> chain;          // certificates of its issuers, DER
  Bytes issuer;                      // the certificate's issuer Name, DER
  Bytes serialNumber;                // its serial number, INTEGER contents
  size_t signatureSize = 0;          // octets of an RSA signature (modulus size)
};

class CmsSignedDataWriter {
 public:
  // `unsignedAttributes`: the encoded Attribute elements of the signer's
  // [1] unsignedAttrs, in DER order; none when empty.
  CmsSignedDataWriter(SignerIdentity signer, uint64_t contentSize, const UtcTime& signingTime,
                      Bytes unsignedAttributes = {});

  // Everything before the document's octets.
  const Bytes& Prefix() const noexcept { return prefix_; }
  // The DER encoding (as a SET OF) of the signed attributes: what is signed.
  Bytes SignedAttributes(const Sha256Digest& contentDigest) const;
  // Everything after the document's octets; `signature` is big-endian and
  // signatureSize octets long.
  Bytes Tail(const Sha256Digest& contentDigest, ByteView signature) const;
  // Octets of the whole SignedData.
  uint64_t TotalSize() const noexcept { return totalSize_; }

 private:
  Bytes AttributesContents(const Sha256Digest& contentDigest) const;

  SignerIdentity signer_;
  Bytes signingTime_;  // encoded UTCTime or GeneralizedTime
  Bytes unsignedAttributes_;
  Bytes prefix_;
  uint64_t totalSize_ = 0;
};

}  // namespace kwz::taxagency
