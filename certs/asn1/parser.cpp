/*
 * Reads DER elements one at a time through ReadHandler and reports them through callbacks,
 * building no tree. HandlerSource gives ReadDerHeader its octet source and counts every octet into
 * ElementBytesRead, which each element's first octet restarts. ReadElement reads a header and any
 * primitive content, then recurses into the children of a definite-length constructed element
 * while DepthStep keeps Depth in step.
 */
#include "certs/asn1/parser.h"

#include <algorithm>

#include "certs/asn1/der_header.h"

namespace kwz::asn1 {
namespace {

// Reads through the reader's handler; every read is exact and counted.
class HandlerSource {
 public:
  explicit HandlerSource(TElASN1Parser& reader) : reader_(reader) {}

  bool ReadFirstOctet(std::uint8_t& octet) {
    // Restarts the count for a new element; the identifier octet counts as read even when the
    // handler then delivers nothing.
    reader_.ElementBytesRead = 1;
    return Deliver(&octet, 1) == 1;
  }
  std::uint8_t ReadOctet() {
    std::uint8_t octet = 0;
    Read(&octet, 1);
    return octet;
  }
  // The one read of the input: exactly count octets, or EElASN1ReadError.
  void Read(std::uint8_t* destination, std::int64_t count) {
    if (Deliver(destination, count) < count) throw EElASN1ReadError(kMsgInvalidSequence);
    reader_.ElementBytesRead += count;
  }

 private:
  std::int64_t Deliver(std::uint8_t* destination, std::int64_t count) {
    // With no handler every read delivers 0 octets, which reads as the input having ended.
    if (!reader_.ReadHandler) return 0;
    std::int64_t delivered = count;
    reader_.ReadHandler(reader_, destination, delivered);
    return delivered;
  }

  TElASN1Parser& reader_;
};

// Decrements the depth also when an error passes through.
class DepthStep {
 public:
  explicit DepthStep(std::int32_t& depth) : depth_(depth) { ++depth_; }
  DepthStep(const DepthStep&) = delete;
  DepthStep& operator=(const DepthStep&) = delete;
  ~DepthStep() { --depth_; }

 private:
  std::int32_t& depth_;
};

}  // namespace

std::int64_t TElASN1Parser::ReadElement(bool report) {
  if (Depth > detail::kMaxDepth) throw EElASN1Error(kMsgDepthExceeded);
  HandlerSource source(*this);
  detail::DerHeader h;
  Bytes longTagNumber;
  const std::uint64_t maxLength = MaxLength > 0 ? static_cast<std::uint64_t>(MaxLength) : 0;
  if (!detail::ReadDerHeader(source, maxLength, h, longTagNumber)) return -1;

  if (h.EndOfContents()) {
    if (ReportEndOfContents && ElementHandler) {
      const std::uint8_t tag = 0x00;
      bool keep = report;
      ElementHandler(*this, 4, false, &tag, 1, 0, nullptr, 0, keep);
    }
    // The marker counts as two octets toward the enclosing element, and no HeaderHandler event is
    // sent for it.
    return 2;
  }
  const auto length = static_cast<std::int64_t>(h.contentLength);
  if (HeaderHandler) HeaderHandler(*this, h.identifier, h.indefinite, h.headerLength, length);

  Bytes content;
  if (!h.Constructed() && length > 0) {
    if (LargeContentThreshold != 0 && length > LargeContentThreshold && h.TagNumber() != 2) {
      std::int64_t count = length;
      if (SkipHandler) SkipHandler(*this, count);
      // A SkipHandler that changes count fails the element; without one, count stays equal and the
      // octets are only counted.
      if (count != length) throw EElASN1ReadError(kMsgInvalidSequence);
      ElementBytesRead += length;
    } else {
      content.resize(static_cast<std::size_t>(length));
      source.Read(content.data(), length);
      // A universal INTEGER is delivered last octet first.
      if (h.identifier == detail::kIdentifierInteger) std::reverse(content.begin(), content.end());
    }
  }
  if (report && ElementHandler) {
    const std::uint8_t tagNumber = h.TagNumber();
    const std::uint8_t* tag = h.LongTag() ? longTagNumber.data() : &tagNumber;
    const int tagCount = h.LongTag() ? static_cast<int>(longTagNumber.size()) : 1;
    ElementHandler(*this, h.TagClass(), h.Constructed(), tag, tagCount, length,
                   content.empty() ? nullptr : content.data(), h.unusedBits, report);
  }
  // Captured before the children are read, because each child's first octet restarts
  // ElementBytesRead; for a constructed element it is just the header length.
  const std::int64_t ownLength = ElementBytesRead;
  content = Bytes();

  // The children of a definite-length element; those of an indefinite one
  // are read by the caller as the following elements of its own level.
  std::int64_t consumed = 0;
  if (h.Constructed() && length > 0) {
    for (;;) {
      // Children must fill the content exactly. For example, 30 03 02 01 05 gives ownLength 2, the
      // INTEGER child returns 3, consumed reaches 3, and the call returns 5.
      if (consumed == length) break;
      if (consumed > length) throw EElASN1Error(kMsgInvalidStreamData);
      std::int64_t read = 0;
      {
        // Depth rises only around the child's read and falls again even if that read throws.
        DepthStep step(Depth);
        read = ReadElement(report);
      }
      if (read == -1) throw EElASN1Error(kMsgUnexpectedStreamEnd);
      if (read > 0) consumed += read;
    }
    if (report && ElementHandler) ElementHandler(*this, 0, false, nullptr, 0, 0, nullptr, 0, report);
  }
  return ownLength + consumed;
}

void TElASN1Parser::Run() {
  Depth = 0;
  while (ReadElement(true) != -1) {
  }
}

}  // namespace kwz::asn1
