#pragma once
// TElASN1Parser: an event-driven element reader. It builds nothing: it pulls
// octets through ReadHandler and reports each element it meets to
// ElementHandler. A reader serves one input.

#include <cstdint>
#include <functional>

namespace kwz::asn1 {

class TElASN1Parser {
 public:
  // Fills up to count octets at destination and sets count to the number
  // delivered; 0 delivered means that the input has ended.
  using ReadHandlerType = std::function<void(TElASN1Parser& reader, void* destination, std::int64_t& count)>;
  // One element: tag class (4 = end-of-contents marker), constructed flag,
  // tag number octets (big-endian) and their count, content length, content
  // octets (nullptr for none; owned by the reader and valid during the call),
  // unused-bits octet of a BIT STRING, and the keep-reporting flag: clearing
  // it silences the events of this element's children. An event with no tag
  // number octets ends a constructed element.
  using ElementHandlerType = std::function<void(
      TElASN1Parser& reader, std::uint8_t tagClass, bool constructed, const std::uint8_t* tagNumber,
      int tagNumberCount, std::int64_t contentLength, const std::uint8_t* content,
      std::uint8_t unusedBits, bool& keepReporting)>;
  using HeaderHandlerType = std::function<void(TElASN1Parser& reader, std::uint8_t identifier,
                                               bool indefinite, std::int32_t headerLength,
                                               std::int64_t contentLength)>;
  // Steps over count octets without delivering them; must leave count unchanged.
  using SkipHandlerType = std::function<void(TElASN1Parser& reader, std::int64_t& count)>;

  ReadHandlerType ReadHandler;
  ElementHandlerType ElementHandler;
  HeaderHandlerType HeaderHandler;
  SkipHandlerType SkipHandler;

  // Octets read so far of the element being read.
  std::int64_t ElementBytesRead = 0;
  // Send end-of-contents events even while element events are off.
  bool ReportEndOfContents = false;
  // The largest content length accepted.
  std::int64_t MaxLength = 0;
  // Primitive contents longer than this (except INTEGERs) go to SkipHandler; 0 = off.
  std::int32_t LargeContentThreshold = 0;
  // Nesting depth of the element being read.
  std::int32_t Depth = 0;

  // Reads one element and, for the definite form, its children. Returns its
  // length in octets, 2 for an end-of-contents marker, -1 when the input
  // ended before the identifier octet. Raises EElASN1Error or
  // EElASN1ReadError on malformed input.
  std::int64_t ReadElement(bool report);
  // Reads element after element until the input ends.
  void Run();
};

}  // namespace kwz::asn1
