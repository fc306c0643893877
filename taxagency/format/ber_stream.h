#pragma once
// Streaming BER reader over the decoded bytes of a signed file: the file is
// read, decoded and parsed in one pass with fixed buffers, so the size of the
// signed content does not matter. Both DER (definite lengths) and the
// indefinite-length, chunked form of streaming encoders are read.
//
// Nothing here recurses without a bound: skipped elements are walked in a
// loop, and nesting deeper than kMaxNesting is refused.

#include <cstdint>
#include <functional>
#include <optional>

#include "taxagency/format/base64_source.h"
#include "taxagency/format/der.h"

namespace kwz::taxagency {

struct BerHeader {
  uint8_t tag = 0;  // identifier octet, constructed bit included
  bool indefinite = false;
  uint64_t length = 0;  // when definite
  bool constructed() const noexcept { return tag & 0x20; }
};

// Every failure throws EngineError(kNotSignedDocument).
class BerStream {
 public:
  // Levels of indefinite-length elements one skip may go into: as deep as
  // the certificate reader goes, far beyond any real signed file.
  static constexpr int kMaxNesting = 1000;

  // An open constructed element whose children are being read.
  struct Frame {
    bool indefinite = false;
    uint64_t end = 0;    // definite: position after the last child
    uint64_t limit = 0;  // no child may reach past this
    bool closed = false;
  };

  explicit BerStream(Base64Source& source) : source_(source) {}

  Frame Root() const noexcept { return Frame{true, 0, UINT64_MAX, false}; }
  // The next child's header; nullopt when `parent` has no more children
  // (its end reached, or its end-of-contents read).
  std::optional<BerHeader> Next(Frame& parent);
  // Like Next, but the child must exist and have `tag`.
  BerHeader Expect(Frame& parent, uint8_t tag);
  Frame Enter(const BerHeader& header, const Frame& parent) const;
  // `frame` must have no children left.
  void ExpectEnd(Frame& frame);

  // The contents of a small primitive element (at most `max` octets).
  Bytes ReadContents(const BerHeader& header, size_t max);
  // A small definite-length element whole, its header re-encoded.
  Bytes ReadElement(const BerHeader& header, size_t max);
  // Steps over the element whose header was just read, however deeply its
  // indefinite-length children nest (up to kMaxNesting).
  void Skip(const BerHeader& header, Frame& parent);
  // Passes the octets of an OCTET STRING, primitive or chunked, to `sink`.
  void StreamOctets(const BerHeader& header, Frame& parent, const std::function<void(ByteView)>& sink);
  // True when nothing but the end of the text follows.
  bool AtEnd();

 private:
  uint8_t ReadByte();
  // Appends the next `size` octets to `out` as they arrive.
  void Append(Bytes& out, uint64_t size);
  void SkipOctets(uint64_t size);
  void StreamOctets(const BerHeader& header, Frame& parent, const std::function<void(ByteView)>& sink, int depth);

  Base64Source& source_;
  uint64_t position_ = 0;
};

}  // namespace kwz::taxagency
