/*
 * Reads BER elements one header at a time from a Base64Source and counts the octets consumed in
 * position_, so each open Frame can tell when its definite length is used up and can reject a
 * child that runs past its limit. Callers take a header with Next or Expect. They then Enter it
 * for a child Frame, read a small element into memory, stream an OCTET STRING, or Skip it. Every
 * read must advance position_ by exactly what it consumed, or the end and limit checks of every
 * enclosing Frame go wrong.
 */
#include "taxagency/format/ber_stream.h"

#include <algorithm>

#include "taxagency/format/status.h"

namespace kwz::taxagency {
namespace {
// Bounds the recursion of StreamOctets through nested constructed OCTET STRING chunks; the outer
// string is depth 0.
constexpr int kMaxChunkDepth = 8;
[[noreturn]] void Malformed() { throw EngineError(Status::kNotSignedDocument, L"BER"); }
}  // namespace

// An empty piece means the text ended inside an element, which is malformed rather than a normal
// end.
uint8_t BerStream::ReadByte() {
  ByteView piece = source_.Next(1);
  if (piece.empty()) Malformed();
  ++position_;
  return piece[0];
}

void BerStream::Append(Bytes& out, uint64_t size) {
  while (size > 0) {
    // Asks for at most kIoChunk octets at a time; the source may return fewer, so the loop repeats
    // until size reaches zero.
    ByteView piece = source_.Next(static_cast<size_t>(std::min<uint64_t>(size, kIoChunk)));
    if (piece.empty()) Malformed();
    out.insert(out.end(), piece.begin(), piece.end());
    size -= piece.size();
    position_ += piece.size();
  }
}

void BerStream::SkipOctets(uint64_t size) {
  while (size > 0) {
    ByteView piece = source_.Next(static_cast<size_t>(std::min<uint64_t>(size, kIoChunk)));
    if (piece.empty()) Malformed();
    size -= piece.size();
    position_ += piece.size();
  }
}

// Check order matters: a closed frame yields nothing again, and a definite frame whose children
// exactly fill it closes without reading, e.g. end 20 at position 20; an indefinite one must read
// its two zero octets.
std::optional<BerHeader> BerStream::Next(Frame& parent) {
  if (parent.closed) return std::nullopt;
  if (!parent.indefinite && position_ == parent.end) {
    parent.closed = true;
    return std::nullopt;
  }
  BerHeader header;
  header.tag = ReadByte();
  const uint8_t first = ReadByte();
  // A zero tag with a zero length octet closes only an indefinite parent; inside a definite one it
  // is refused.
  if (header.tag == 0) {  // end-of-contents
    if (first != 0 || !parent.indefinite) Malformed();
    parent.closed = true;
    return std::nullopt;
  }
  if ((header.tag & 0x1F) == 0x1F) Malformed();  // high tag numbers: not used in a signed document
  // 0x80 alone is the indefinite form, allowed only for constructed elements.
  if (first == 0x80) {
    if (!header.constructed()) Malformed();
    header.indefinite = true;
  } else if (first & 0x80) {
    // Long form: the low seven bits count the big-endian length octets that follow, at most 8 so
    // the length fits uint64_t; e.g. 0x82 0x01 0x00 gives 256.
    const size_t octets = first & 0x7F;
    if (octets > 8) Malformed();
    for (size_t i = 0; i < octets; ++i) header.length = (header.length << 8) | ReadByte();
  } else {
    header.length = first;
  }
  // The contents must fit before the parent's limit, counted from just after this header;
  // subtracting only once position_ is known to be within the limit avoids overflow.
  if (position_ > parent.limit || (!header.indefinite && header.length > parent.limit - position_)) Malformed();
  return header;
}

BerHeader BerStream::Expect(Frame& parent, uint8_t tag) {
  std::optional<BerHeader> header = Next(parent);
  if (!header || header->tag != tag) Malformed();
  return *header;
}

BerStream::Frame BerStream::Enter(const BerHeader& header, const Frame& parent) const {
  if (!header.constructed()) Malformed();
  // An indefinite child has no end of its own but inherits the parent's limit, so it can never
  // reach past an enclosing definite element.
  if (header.indefinite) return Frame{true, 0, parent.limit, false};
  // position_ is just past the child's header here, so end and limit both fall where its contents
  // stop.
  return Frame{false, position_ + header.length, position_ + header.length, false};
}

void BerStream::ExpectEnd(Frame& frame) {
  if (Next(frame)) Malformed();
}

// The declared length only bounds what is read: memory grows with the
// octets that actually arrive.
Bytes BerStream::ReadContents(const BerHeader& header, size_t max) {
  if (header.indefinite || header.length > max) Malformed();
  Bytes contents;
  Append(contents, header.length);
  return contents;
}

Bytes BerStream::ReadElement(const BerHeader& header, size_t max) {
  if (header.indefinite || header.length > max) Malformed();
  Bytes element;
  // The header is rebuilt in minimal DER form, so a longer-than-needed BER length in the input
  // comes out shortened.
  der::AppendHeader(element, header.tag, header.length);
  Append(element, header.length);
  return element;
}

void BerStream::Skip(const BerHeader& header, Frame& parent) {
  if (!header.indefinite) {
    SkipOctets(header.length);
    return;
  }
  // Definite-length children are stepped over whole; indefinite ones are
  // only counted, since every one of them ends within the same limit as the
  // outermost: each end-of-contents closes the innermost open level.
  const Frame open = Enter(header, parent);
  // levels counts the open indefinite levels; each nullopt is an end-of-contents closing one, e.g.
  // one indefinite child goes 1, 2, 1, 0.
  for (int levels = 1; levels > 0;) {
    // A fresh copy of open each time: it is indefinite and never stays closed, so every child is
    // checked against the outer limit.
    Frame level = open;
    std::optional<BerHeader> child = Next(level);
    if (!child) {
      --levels;
    } else if (child->indefinite) {
      // kMaxNesting caps how many indefinite levels may be open at once.
      if (++levels > kMaxNesting) Malformed();
    } else {
      SkipOctets(child->length);
    }
  }
}

void BerStream::StreamOctets(const BerHeader& header, Frame& parent, const std::function<void(ByteView)>& sink) {
  StreamOctets(header, parent, sink, 0);
}

void BerStream::StreamOctets(const BerHeader& header, Frame& parent, const std::function<void(ByteView)>& sink,
                             int depth) {
  // A primitive string's octets go to sink as they arrive, in pieces of at most kIoChunk, without
  // being kept.
  if (header.tag == der::kOctetString) {
    for (uint64_t left = header.length; left > 0;) {
      ByteView piece = source_.Next(static_cast<size_t>(std::min<uint64_t>(left, kIoChunk)));
      if (piece.empty()) Malformed();
      left -= piece.size();
      position_ += piece.size();
      sink(piece);
    }
    return;
  }
  // A constructed OCTET STRING: the octets are those of its chunks in order.
  if (header.tag != der::kConstructedOctetString || depth >= kMaxChunkDepth) Malformed();
  // Each chunk goes back through StreamOctets one level deeper, so primitive chunks reach sink in
  // order and one nested too deep throws.
  Frame frame = Enter(header, parent);
  while (std::optional<BerHeader> chunk = Next(frame)) StreamOctets(*chunk, frame, sink, depth + 1);
}

// Reads one octet past what was parsed; any octet there is trailing data.
bool BerStream::AtEnd() { return source_.Next(1).empty(); }

}  // namespace kwz::taxagency
