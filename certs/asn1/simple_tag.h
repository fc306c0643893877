#pragma once
// TElASN1SimpleTag: a primitive element; its content lives in DataSource.

#include "certs/asn1/custom_tag.h"
#include "certs/asn1/data_source.h"

namespace kwz::asn1 {

class TElASN1SimpleTag : public TElASN1CustomTag {
 public:
  bool IsConstructedNode() const override { return false; }
  std::int64_t EncodedLength() const override;
  bool EncodeToBytes(std::uint8_t* buffer, std::int64_t& size) const override;
  void EncodeToStream(Stream& stream) const override;

  // The content becomes a private in-memory copy of the octets.
  void SetContent(ByteView octets) { DataSource.SetOctets(octets); }
  // The content octets (a stream window is read from its stream).
  Bytes GetContent() const { return DataSource.ReadAll(); }

  TElASN1DataSource DataSource;
};

}  // namespace kwz::asn1
