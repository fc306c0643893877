#pragma once
// Reads a signed file (Base64 text of a CMS SignedData, DER or BER) in one
// pass: the attached document goes to a sink piece by piece as it is decoded,
// the small parts (certificates, signer infos) are kept.

#include <functional>
#include <vector>

#include "taxagency/format/byte_source.h"
#include "taxagency/format/der.h"
#include "taxagency/format/utc_time.h"

namespace kwz::taxagency {

struct SignedDataParts {
  Bytes contentType;                   // eContentType, OID contents
  std::vector<Bytes> certificates;     // DER, as found in the file
  std::vector<Bytes> signerInfos;      // DER SignerInfo elements
};

// Reads the Base64 `text` whole. Throws EngineError: kNotSignedDocument when
// the text is not a SignedData with at least one signer (a certificates-only
// structure included), kContentMissing when it has signers but carries no
// document. Each piece given to `contentSink` stays valid until
// `beforeOverwrite` is called with a range that holds it (at the latest
// before this returns). The text is read `textChunk` characters at a time.
SignedDataParts ReadSignedData(ByteSource& text, const std::function<void(ByteView)>& contentSink,
                               std::function<void(ByteView)> beforeOverwrite, size_t textChunk = kIoChunk);

// SignerInfo ::= SEQUENCE { version, sid, digestAlgorithm, [0] signedAttrs OPTIONAL,
//                           signatureAlgorithm, signature, [1] unsignedAttrs OPTIONAL }
struct SignerInfo {
  // sid: IssuerAndSerialNumber (issuer Name DER and INTEGER contents) or
  // [0] SubjectKeyIdentifier.
  ByteView issuer;
  ByteView serialNumber;
  ByteView subjectKeyIdentifier;
  ByteView digestAlgorithm;       // OID contents
  bool hasSignedAttributes = false;
  ByteView signedAttributes;      // contents of [0]
  ByteView signatureAlgorithm;    // OID contents
  ByteView signature;
  bool hasUnsignedAttributes = false;
  ByteView unsignedAttributes;    // contents of [1]
};

// Views into `der`. Throws EngineError(kNotSignedDocument).
SignerInfo ParseSignerInfo(ByteView der);

// The attributes this component checks among the signed attributes.
struct SignedAttributeValues {
  bool hasContentType = false;
  ByteView contentType;        // OID contents
  bool hasMessageDigest = false;
  ByteView messageDigest;
  bool hasSigningTime = false;
  UtcTime signingTime;
};

// Throws EngineError(kNotSignedDocument) for a malformed or repeated one.
SignedAttributeValues ParseSignedAttributes(ByteView contents);

}  // namespace kwz::taxagency
