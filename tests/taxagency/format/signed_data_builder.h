#pragma once
// Signed files made by hand for tests and fuzzing seeds: a CMS SignedData in
// DER or in the indefinite-length form of streaming encoders, with whatever
// parts a case needs, right or wrong. Nothing is signed for real.

#include <optional>
#include <string>
#include <vector>

#include "taxagency/format/base64.h"
#include "taxagency/format/der.h"

namespace kwz::taxagency::testing {

struct SignedDataLayout {
  // The whole digestAlgorithms element.
  Bytes digestAlgorithms = der::Tlv(der::kSet, der::Tlv(der::kSequence, der::Tlv(der::kOid, der::kOidSha256)));
  // The document; nullopt for a signature without it (detached, or none).
  std::optional<Bytes> content = Bytes{'F', 'a', 'c', 't', 'u', 'r', 'a'};
  std::vector<Bytes> certificates;  // elements inside [0]
  std::optional<Bytes> crls;        // the whole [1] element
  std::vector<Bytes> signerInfos;   // elements of the signerInfos SET
  // Indefinite lengths everywhere and the document in chunks of this many
  // octets (0: DER).
  size_t chunk = 0;
};

inline Bytes EndOfContents() { return Bytes{0, 0}; }

// An element of `tag` in the indefinite-length form around `contents`.
inline Bytes Indefinite(uint8_t tag, const Bytes& contents) {
  Bytes out{tag, 0x80};
  out.insert(out.end(), contents.begin(), contents.end());
  out.push_back(0);
  out.push_back(0);
  return out;
}

// `levels` elements of `tag` nested in the indefinite-length form, with
// `innermost` inside the deepest. Built in a loop, not by recursion.
inline Bytes NestedIndefinite(uint8_t tag, size_t levels, const Bytes& innermost = {}) {
  Bytes out;
  out.reserve(levels * 4 + innermost.size());
  for (size_t i = 0; i < levels; ++i) {
    out.push_back(tag);
    out.push_back(0x80);
  }
  out.insert(out.end(), innermost.begin(), innermost.end());
  for (size_t i = 0; i < levels; ++i) {
    out.push_back(0);
    out.push_back(0);
  }
  return out;
}

// SignerInfo with an IssuerAndSerialNumber, SHA-256, the given signed
// attributes (contents of [0]; none when empty) and an RSA signature.
inline Bytes FakeSignerInfo(const Bytes& signedAttributes = {}, uint8_t serial = 5) {
  using der::Tlv;
  const Bytes issuer = Tlv(der::kSequence, Tlv(der::kSet, Tlv(der::kSequence, {Tlv(der::kOid, Bytes{0x55, 4, 3}),
                                                                             Tlv(0x0C, Bytes{'C', 'A'})})));
  Bytes fields = der::Join({Tlv(der::kInteger, Bytes{1}), Tlv(der::kSequence, {issuer, Tlv(der::kInteger, Bytes{serial})}),
                            Tlv(der::kSequence, Tlv(der::kOid, der::kOidSha256))});
  if (!signedAttributes.empty()) {
    const Bytes attributes = Tlv(der::kContext0, signedAttributes);
    fields.insert(fields.end(), attributes.begin(), attributes.end());
  }
  const Bytes tail = der::Join({Tlv(der::kSequence, {Tlv(der::kOid, der::kOidRsaEncryption), Tlv(der::kNull, ByteView{})}),
                                Tlv(der::kOctetString, Bytes(256, 0x5A))});
  fields.insert(fields.end(), tail.begin(), tail.end());
  return Tlv(der::kSequence, fields);
}

inline Bytes EncodeSignedData(const SignedDataLayout& layout) {
  using der::Tlv;
  const bool ber = layout.chunk > 0;
  const auto wrap = [&](uint8_t tag, const Bytes& contents) { return ber ? Indefinite(tag, contents) : Tlv(tag, contents); };
  Bytes encap = Tlv(der::kOid, der::kOidData);
  if (layout.content) {
    Bytes octets;
    if (ber) {
      Bytes chunks;
      for (size_t at = 0; at < layout.content->size(); at += layout.chunk) {
        const size_t size = std::min(layout.chunk, layout.content->size() - at);
        const Bytes chunk = Tlv(der::kOctetString, ByteView(layout.content->data() + at, size));
        chunks.insert(chunks.end(), chunk.begin(), chunk.end());
      }
      octets = Indefinite(der::kConstructedOctetString, chunks);
    } else {
      octets = Tlv(der::kOctetString, *layout.content);
    }
    const Bytes explicitContent = wrap(der::kContext0, octets);
    encap.insert(encap.end(), explicitContent.begin(), explicitContent.end());
  }
  Bytes fields = der::Join({Tlv(der::kInteger, Bytes{1}), layout.digestAlgorithms, wrap(der::kSequence, encap)});
  if (!layout.certificates.empty()) {
    Bytes certificates;
    for (const Bytes& c : layout.certificates) certificates.insert(certificates.end(), c.begin(), c.end());
    const Bytes element = wrap(der::kContext0, certificates);
    fields.insert(fields.end(), element.begin(), element.end());
  }
  if (layout.crls) fields.insert(fields.end(), layout.crls->begin(), layout.crls->end());
  Bytes signers;
  for (const Bytes& s : layout.signerInfos) signers.insert(signers.end(), s.begin(), s.end());
  const Bytes signerInfos = wrap(der::kSet, signers);
  fields.insert(fields.end(), signerInfos.begin(), signerInfos.end());
  return wrap(der::kSequence, der::Join({Tlv(der::kOid, der::kOidSignedData),
                                         wrap(der::kContext0, wrap(der::kSequence, fields))}));
}

// The signed file's text: Base64 in lines of 64 characters.
inline std::string Base64Text(ByteView der) {
  Base64LineEncoder encoder;
  std::string text;
  encoder.Encode(der, text);
  encoder.Finish(text);
  return text;
}

}  // namespace kwz::taxagency::testing
