/*
 * Encodes a node tree in two passes: Measure walks it once and records each content length in
 * pre-order, then Write walks it again in the same order, taking the lengths through a shared
 * index, and sends identifier, tag-number, length and content octets to a Sink. The Sink is either
 * a caller's buffer, whose size EncodeNodeToBytes checks against the measured total beforehand, or
 * a stream whose short writes throw. Primitive content comes straight from memory, or in 32 KiB
 * pieces from a stream window.
 */
#include "certs/asn1/der_encoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "certs/asn1/asn1_error.h"
#include "certs/asn1/constrained_tag.h"
#include "certs/asn1/simple_tag.h"

namespace kwz::asn1::detail {
namespace {

constexpr std::int64_t kContentPiece = 32768;

// Significant bits of a big-endian number (0 for zero).
std::size_t SignificantBits(const Bytes& number) {
  for (std::size_t i = 0; i < number.size(); ++i) {
    if (number[i] != 0) {
      std::size_t bits = 8;
      while (!(number[i] & (1u << (bits - 1)))) --bits;
      // Example: 01 00 stops at i 0 with bits 1, giving 1*8+1 = 9.
      return (number.size() - i - 1) * 8 + bits;
    }
  }
  return 0;
}

// Tag-number octets after the identifier octet: none for a low tag number,
// otherwise the minimal base-128 form of LongTagNumber (31 when it is empty).
Bytes TagNumberOctets(const TElASN1CustomTag& node) {
  if ((node.Identifier & 0x1F) != 0x1F) return {};
  // An empty LongTagNumber encodes as tag number 31, one group 1F.
  const Bytes number = node.LongTagNumber.empty() ? Bytes{0x1F} : node.LongTagNumber;
  // Seven bits per group, at least one: tag number 200 (C8) has 8 significant bits, so it takes
  // two groups.
  const std::size_t groups = std::max<std::size_t>(1, (SignificantBits(number) + 6) / 7);
  Bytes octets(groups, 0);
  for (std::size_t g = 0; g < groups; ++g) {
    std::uint8_t value = 0;
    for (int b = 0; b < 7; ++b) {
      const std::size_t bit = g * 7 + static_cast<std::size_t>(b);
      const std::size_t octet = number.size() - 1 - bit / 8;
      if (bit / 8 < number.size() && (number[octet] >> (bit % 8)) & 1) value |= static_cast<std::uint8_t>(1u << b);
    }
    // Groups are filled from the least significant end and stored last first, with bit 8 set on
    // all but the final octet: 200 becomes 81 48.
    octets[groups - 1 - g] = static_cast<std::uint8_t>(value | (g == 0 ? 0x00 : 0x80));
  }
  return octets;
}

int LengthOctetCount(std::int64_t length) {
  int count = 0;
  for (auto v = static_cast<std::uint64_t>(length); v != 0; v >>= 8) ++count;
  return count;
}

std::int64_t TotalLength(const TElASN1CustomTag& node, std::int64_t content) {
  if (!node.EmitHeader) return content;
  const std::int64_t identifier = 1 + static_cast<std::int64_t>(TagNumberOctets(node).size());
  // Indefinite form: one 80 length octet, then the content, then the two end-of-contents octets 00
  // 00.
  if (node.IndefiniteLength) return identifier + 1 + content + 2;
  // Definite form: lengths up to 127 take one octet, longer ones 1 + k; content 300 takes 1 + 2
  // octets.
  return identifier + 1 + (content <= 127 ? 0 : LengthOctetCount(content)) + content;
}

// First pass: every node's content length, in pre-order, so that the
// writing pass needs no second walk below any node.
std::int64_t Measure(const TElASN1CustomTag& node, std::vector<std::int64_t>& contents) {
  // The slot is reserved before the children are measured, so a node's length precedes its
  // descendants', the order in which Write consumes them.
  const std::size_t slot = contents.size();
  contents.push_back(0);
  std::int64_t content = 0;
  if (const auto* simple = dynamic_cast<const TElASN1SimpleTag*>(&node)) {
    content = simple->DataSource.Size();
  } else if (const auto* constructed = dynamic_cast<const TElASN1ConstrainedTag*>(&node)) {
    for (int i = 0; i < constructed->ChildCount(); ++i) content += Measure(*constructed->ChildAt(i), contents);
  } else {
    return 0;  // a kind of node this writer does not know encodes to nothing
  }
  contents[slot] = content;
  return TotalLength(node, content);
}

// Where the octets go: a buffer already known to be large enough, or a stream.
class Sink {
 public:
  explicit Sink(std::uint8_t* buffer) : cursor_(buffer) {}
  explicit Sink(Stream& stream) : stream_(&stream) {}

  void Put(const void* octets, std::int64_t count) {
    if (count <= 0) return;
    if (stream_ == nullptr) {
      // No bounds check here: a buffer sink relies on EncodeNodeToBytes having compared the size
      // with Measure's total.
      std::memcpy(cursor_, octets, static_cast<std::size_t>(count));
      cursor_ += count;
    } else if (stream_->Write(octets, count) != count) {
      throw EStreamError("Cannot write to the stream");
    }
    written_ += count;
  }
  void Put(std::uint8_t octet) { Put(&octet, 1); }
  std::int64_t Written() const noexcept { return written_; }

 private:
  std::uint8_t* cursor_ = nullptr;
  Stream* stream_ = nullptr;
  std::int64_t written_ = 0;
};

void Write(const TElASN1CustomTag& node, const std::vector<std::int64_t>& contents, std::size_t& index,
           Sink& sink) {
  const auto* simple = dynamic_cast<const TElASN1SimpleTag*>(&node);
  const auto* constructed = dynamic_cast<const TElASN1ConstrainedTag*>(&node);
  if (simple == nullptr && constructed == nullptr) return;
  const std::int64_t content = contents[index++];
  if (node.EmitHeader) {
    sink.Put(node.Identifier);
    const Bytes tagOctets = TagNumberOctets(node);
    sink.Put(tagOctets.data(), static_cast<std::int64_t>(tagOctets.size()));
    if (node.IndefiniteLength) {
      sink.Put(0x80);
    } else if (content <= 127) {
      sink.Put(static_cast<std::uint8_t>(content));
    } else {
      const int k = LengthOctetCount(content);
      sink.Put(static_cast<std::uint8_t>(0x80 + k));
      for (int i = k - 1; i >= 0; --i) sink.Put(static_cast<std::uint8_t>(content >> (8 * i)));
    }
  }
  if (simple != nullptr) {
    const TElASN1DataSource& source = simple->DataSource;
    // Non-empty in-memory content goes out in one write; a stream window, whose MemoryView is
    // empty, is copied through a buffer of at most kContentPiece octets.
    if (const ByteView view = source.MemoryView(); !view.empty()) {
      sink.Put(view.data(), static_cast<std::int64_t>(view.size()));
    } else {
      std::vector<std::uint8_t> piece(static_cast<std::size_t>(std::min(content, kContentPiece)));
      for (std::int64_t done = 0; done < content;) {
        const std::int64_t want = std::min(content - done, kContentPiece);
        // A stream window whose stream has shrunk since it was read.
        if (source.ReadSlice(piece.data(), want, done) != want) throw EElASN1ReadError(kMsgInvalidSequence);
        sink.Put(piece.data(), want);
        done += want;
      }
    }
  } else {
    // Children share index, so each takes the next pre-order length.
    for (int i = 0; i < constructed->ChildCount(); ++i) Write(*constructed->ChildAt(i), contents, index, sink);
  }
  if (node.EmitHeader && node.IndefiniteLength) {
    sink.Put(0x00);
    sink.Put(0x00);
  }
}

}  // namespace

std::int64_t EncodedLengthOf(const TElASN1CustomTag& node) {
  std::vector<std::int64_t> contents;
  return Measure(node, contents);
}

bool EncodeNodeToBytes(const TElASN1CustomTag& node, std::uint8_t* buffer, std::int64_t& size) {
  std::vector<std::int64_t> contents;
  const std::int64_t required = Measure(node, contents);
  // Too small a size, or a null buffer with something to write, reports the required size and
  // writes nothing; a caller can pass size 0 first to learn it.
  if (size < required || (buffer == nullptr && required > 0)) {
    size = required;
    return false;
  }
  Sink sink(buffer);
  std::size_t index = 0;
  Write(node, contents, index, sink);
  size = sink.Written();
  return true;
}

void EncodeNodeToStream(const TElASN1CustomTag& node, Stream& stream) {
  std::vector<std::int64_t> contents;
  // The lengths are needed even without a size check, since Write takes its length octets from
  // them.
  Measure(node, contents);
  Sink sink(stream);
  std::size_t index = 0;
  Write(node, contents, index, sink);
}

}  // namespace kwz::asn1::detail
