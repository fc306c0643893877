#pragma once
// Streaming BER reader over the Base64 text of a signed file: the file is
// read, decoded and parsed in one pass with fixed buffers, so the size of the
// signed content does not matter. Both DER (definite lengths) and the
// indefinite-length, chunked form of streaming encoders are read.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "taxagency/engine/base64_file_source.h"
#include "taxagency/engine/der.h"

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
  // An open constructed element whose children are being read.
  struct Frame {
    bool indefinite = false;
    uint64_t end = 0;    // definite: position after the last child
    uint64_t limit = 0;  // no child may reach past this
    bool closed = false;
  };

  explicit BerStream(Base64FileSource& source) : source_(source) {}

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
  void Skip(const BerHeader& header, Frame& parent);
  // Passes the octets of an OCTET STRING, primitive or chunked, to `sink`.
  void StreamOctets(const BerHeader& header, Frame& parent, const std::function<void(ByteView)>& sink);
  // True when nothing but the end of the text follows.
  bool AtEnd();

 private:
  uint8_t ReadByte();
  void ReadInto(uint8_t* out, size_t size);
  void StreamOctets(const BerHeader& header, Frame& parent, const std::function<void(ByteView)>& sink, int depth);

  Base64FileSource& source_;
  uint64_t position_ = 0;
};

}  // namespace kwz::taxagency
