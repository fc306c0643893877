#pragma once
// DER for the small structures of a signed document: building them
// (DerWriter) and reading them from memory (DerReader). The signed content
// itself never goes through here; see ber_stream.h.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

namespace kwz::taxagency {

using Bytes = std::vector<uint8_t>;
using ByteView = std::span<const uint8_t>;

namespace der {

constexpr uint8_t kInteger = 0x02;
constexpr uint8_t kOctetString = 0x04;
constexpr uint8_t kNull = 0x05;
constexpr uint8_t kOid = 0x06;
constexpr uint8_t kUtcTime = 0x17;
constexpr uint8_t kGeneralizedTime = 0x18;
constexpr uint8_t kSequence = 0x30;
constexpr uint8_t kSet = 0x31;
constexpr uint8_t kConstructedOctetString = 0x24;
constexpr uint8_t kContext0 = 0xA0;  // [0], constructed
constexpr uint8_t kContext1 = 0xA1;  // [1], constructed
constexpr uint8_t kContext0Primitive = 0x80;

// Object identifiers as their encoded contents.
extern const Bytes kOidData;           // 1.2.840.113549.1.7.1
extern const Bytes kOidSignedData;     // 1.2.840.113549.1.7.2
extern const Bytes kOidSha256;         // 2.16.840.1.101.3.4.2.1
extern const Bytes kOidRsaEncryption;  // 1.2.840.113549.1.1.1
extern const Bytes kOidSha256WithRsa;  // 1.2.840.113549.1.1.11
extern const Bytes kOidContentType;    // 1.2.840.113549.1.9.3
extern const Bytes kOidMessageDigest;  // 1.2.840.113549.1.9.4
extern const Bytes kOidSigningTime;    // 1.2.840.113549.1.9.5

// Octets of the identifier and length of an element whose contents are
// `length` octets long.
size_t HeaderSize(uint64_t length) noexcept;
void AppendHeader(Bytes& out, uint8_t tag, uint64_t length);

// One element from its contents; Join concatenates encoded elements.
Bytes Tlv(uint8_t tag, ByteView contents);
Bytes Join(std::initializer_list<ByteView> parts);
inline Bytes Tlv(uint8_t tag, std::initializer_list<ByteView> parts) { return Tlv(tag, Join(parts)); }

}  // namespace der

// Reads DER elements one after the other from a bounded piece of memory.
// Every failure throws EngineError(kNotSignedDocument).
class DerReader {
 public:
  explicit DerReader(ByteView data) noexcept : data_(data) {}

  bool Empty() const noexcept { return data_.empty(); }
  bool NextIs(uint8_t tag) const noexcept { return !data_.empty() && data_[0] == tag; }

  // The contents of the next element, which must have `tag`.
  ByteView ReadContents(uint8_t tag);
  DerReader Read(uint8_t tag) { return DerReader(ReadContents(tag)); }
  // The whole next element (identifier, length and contents).
  ByteView ReadElement(uint8_t tag);
  ByteView ReadAnyElement();
  void ExpectEmpty() const;

 private:
  // The one place that takes input: splits off the next element.
  ByteView Take(uint8_t* tag, size_t* headerSize);

  ByteView data_;
};

}  // namespace kwz::taxagency
