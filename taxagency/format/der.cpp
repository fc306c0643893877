/*
 * Builds DER encodings (minimal headers, whole TLVs, concatenations) and reads them back with
 * DerReader, which splits elements off the front of a byte view. Take parses one header, checks
 * that the element fits in what remains and advances past it. ReadElement, ReadAnyElement and
 * ReadContents differ only in the tag check and whether the header is kept.
 */
#include "taxagency/format/der.h"

#include "taxagency/format/status.h"

namespace kwz::taxagency {
namespace der {

// Contents octets only, without tag and length, as compared against ReadContents results and
// passed to Tlv.
const Bytes kOidData = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x01};
const Bytes kOidSignedData = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x02};
const Bytes kOidSha256 = {0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x01};
const Bytes kOidRsaEncryption = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x01};
const Bytes kOidSha256WithRsa = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x0B};
const Bytes kOidContentType = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x03};
const Bytes kOidMessageDigest = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x04};
const Bytes kOidSigningTime = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x05};

// A tag octet and one length octet, plus one octet per significant length byte from 0x80 up: 0x7F
// gives 2, 0x80 gives 3, 0x10000 gives 5.
size_t HeaderSize(uint64_t length) noexcept {
  size_t size = 2;
  if (length >= 0x80) {
    for (uint64_t rest = length; rest > 0; rest >>= 8) ++size;
  }
  return size;
}

void AppendHeader(Bytes& out, uint8_t tag, uint64_t length) {
  out.push_back(tag);
  if (length < 0x80) {
    out.push_back(static_cast<uint8_t>(length));
    return;
  }
  // Writes 0x80 with the count, then the length big-endian; e.g. 300 gives 82 01 2C.
  const size_t octets = HeaderSize(length) - 2;
  out.push_back(static_cast<uint8_t>(0x80 | octets));
  for (size_t i = octets; i > 0; --i) out.push_back(static_cast<uint8_t>(length >> (8 * (i - 1))));
}

Bytes Tlv(uint8_t tag, ByteView contents) {
  Bytes out;
  out.reserve(HeaderSize(contents.size()) + contents.size());
  AppendHeader(out, tag, contents.size());
  out.insert(out.end(), contents.begin(), contents.end());
  return out;
}

Bytes Join(std::initializer_list<ByteView> parts) {
  Bytes out;
  for (ByteView part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

}  // namespace der

namespace {
[[noreturn]] void Malformed() { throw EngineError(Status::kNotSignedDocument, L"DER"); }
}  // namespace

ByteView DerReader::Take(uint8_t* tag, size_t* headerSize) {
  if (data_.size() < 2) Malformed();
  *tag = data_[0];
  if ((*tag & 0x1F) == 0x1F) Malformed();  // high tag numbers: not used here
  size_t at = 2;
  uint64_t length = data_[1];
  if (length & 0x80) {
    const size_t octets = length & 0x7F;
    // 0x80 with no count is the indefinite form, refused here; the announced length octets must
    // also be present.
    if (octets == 0 || octets > 8 || data_.size() < 2 + octets) Malformed();  // indefinite: not DER
    length = 0;
    for (size_t i = 0; i < octets; ++i) length = (length << 8) | data_[2 + i];
    at += octets;
  }
  // Compared with what remains after the header, so no addition can overflow.
  if (length > data_.size() - at) Malformed();
  *headerSize = at;
  ByteView element = data_.first(at + static_cast<size_t>(length));
  data_ = data_.subspan(element.size());
  return element;
}

ByteView DerReader::ReadElement(uint8_t tag) {
  uint8_t found = 0;
  size_t header = 0;
  ByteView element = Take(&found, &header);
  if (found != tag) Malformed();
  return element;
}

ByteView DerReader::ReadAnyElement() {
  uint8_t found = 0;
  size_t header = 0;
  return Take(&found, &header);
}

ByteView DerReader::ReadContents(uint8_t tag) {
  uint8_t found = 0;
  size_t header = 0;
  ByteView element = Take(&found, &header);
  if (found != tag) Malformed();
  // Drops the header using the size Take measured.
  return element.subspan(header);
}

void DerReader::ExpectEmpty() const {
  if (!data_.empty()) Malformed();
}

}  // namespace kwz::taxagency
