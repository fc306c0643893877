#include "certs/asn1/tree_builder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "certs/asn1/der_header.h"
#include "certs/asn1/simple_tag.h"

namespace kwz::asn1::detail {
namespace {

[[noreturn]] void ThrowInputEnded() { throw EElASN1ReadError(kMsgInvalidSequence); }

// The content of an INTEGER without content octets.
constexpr std::uint8_t kZeroOctet[1] = {0x00};

// Input held in memory: the loading node's private copy of the caller's
// octets. Primitive contents point into this copy instead of copying again.
class BufferSource {
 public:
  BufferSource(std::uint8_t* data, std::int64_t size) : data_(data), size_(size) {}

  std::int64_t Position() const noexcept { return position_; }
  std::uint64_t MaxLength() const noexcept { return static_cast<std::uint64_t>(size_); }

  bool ReadFirstOctet(std::uint8_t& octet) {
    if (position_ == size_) return false;
    octet = *Take(1);
    return true;
  }
  std::uint8_t ReadOctet() { return *Take(1); }

  void ReadContent(const DerHeader& h, TElASN1DataSource& content) {
    const std::uint64_t n = h.contentLength;
    if (h.hasUnusedBits) {
      // The content of a universal BIT STRING is 00 and the octets that
      // carry the bits: the unused-bits octet just read becomes that 00.
      std::uint8_t* unusedBits = Take(n) - 1;
      *unusedBits = 0x00;
      TreeBuilder::SetLoadedContent(content, unusedBits, static_cast<std::int64_t>(n + 1));
    } else if (n == 0) {
      if (h.identifier == kIdentifierInteger) TreeBuilder::SetLoadedContent(content, kZeroOctet, 1);
    } else {
      TreeBuilder::SetLoadedContent(content, Take(n), static_cast<std::int64_t>(n));
    }
  }

 private:
  // The one read of the input: n octets at the position, which advances.
  std::uint8_t* Take(std::uint64_t n) {
    if (n > static_cast<std::uint64_t>(size_ - position_)) ThrowInputEnded();
    std::uint8_t* octets = data_ + position_;
    position_ += static_cast<std::int64_t>(n);
    return octets;
  }

  std::uint8_t* data_;
  std::int64_t size_;
  std::int64_t position_ = 0;
};

// Input read from a window of a stream, through a small read-ahead buffer.
// Offsets are stream positions.
class StreamSource {
 public:
  StreamSource(Stream& stream, std::int64_t length, std::int32_t largeContentThreshold)
      : stream_(stream), threshold_(largeContentThreshold) {
    const std::int64_t size = stream.Size();
    position_ = stream.Position();
    end_ = length > 0 ? std::min(position_ + length, size) : size;
    maxLength_ = static_cast<std::uint64_t>(length > 0 ? length : size);
  }

  std::int64_t Position() const noexcept { return position_; }
  std::uint64_t MaxLength() const noexcept { return maxLength_; }
  std::int64_t WindowLength() const noexcept { return end_ - position_; }

  bool ReadFirstOctet(std::uint8_t& octet) {
    if (position_ >= end_) return false;
    Read(&octet, 1);
    return true;
  }
  std::uint8_t ReadOctet() {
    std::uint8_t octet = 0;
    Read(&octet, 1);
    return octet;
  }

  void ReadContent(const DerHeader& h, TElASN1DataSource& content) {
    const std::uint64_t n = h.contentLength;
    if (n == 0) {
      if (h.hasUnusedBits) content.SetOctets(Bytes{0x00});
      else if (h.identifier == kIdentifierInteger) TreeBuilder::SetLoadedContent(content, kZeroOctet, 1);
      return;
    }
    // Large contents stay in the stream. INTEGERs are always read, and so
    // are BIT STRINGs, whose content differs from their octets in the stream.
    if (threshold_ != 0 && n > static_cast<std::uint64_t>(static_cast<std::int64_t>(threshold_)) &&
        h.tagNumber != 2 && !h.hasUnusedBits) {
      Require(n);
      content.SetStreamWindow(stream_, position_, static_cast<std::int64_t>(n));
      position_ += static_cast<std::int64_t>(n);
      return;
    }
    Require(n);
    const std::size_t extra = h.hasUnusedBits ? 1 : 0;
    Bytes octets(static_cast<std::size_t>(n) + extra);  // starts with 00 for a BIT STRING
    Read(octets.data() + extra, n);
    content.SetOctets(std::move(octets));
  }

  // Leaves the stream after the last octet read.
  void Finish() { stream_.Seek(position_, SeekOrigin::Begin); }

 private:
  static constexpr std::int64_t kChunk = 4096;

  void Require(std::uint64_t n) const {
    if (n > static_cast<std::uint64_t>(end_ - position_)) ThrowInputEnded();
  }

  // The one read of the input: exactly n octets at the position, which advances.
  void Read(std::uint8_t* out, std::uint64_t n) {
    Require(n);
    while (n > 0) {
      if (position_ < bufferStart_ || position_ >= bufferStart_ + bufferLength_) {
        if (n >= static_cast<std::uint64_t>(kChunk)) {
          ReadDirect(out, n);
          return;
        }
        Refill();
      }
      const std::int64_t offset = position_ - bufferStart_;
      const std::uint64_t take = std::min<std::uint64_t>(n, static_cast<std::uint64_t>(bufferLength_ - offset));
      std::memcpy(out, buffer_.data() + offset, static_cast<std::size_t>(take));
      out += take;
      n -= take;
      position_ += static_cast<std::int64_t>(take);
    }
  }

  void Refill() {
    stream_.Seek(position_, SeekOrigin::Begin);
    bufferStart_ = position_;
    bufferLength_ = 0;
    const std::int64_t want = std::min(kChunk, end_ - position_);
    while (bufferLength_ < want) {
      const std::int64_t got = stream_.Read(buffer_.data() + bufferLength_, want - bufferLength_);
      if (got <= 0) break;
      bufferLength_ += got;
    }
    if (bufferLength_ == 0) ThrowInputEnded();
  }

  void ReadDirect(std::uint8_t* out, std::uint64_t n) {
    stream_.Seek(position_, SeekOrigin::Begin);
    std::uint64_t done = 0;
    while (done < n) {
      const std::int64_t got = stream_.Read(out + done, static_cast<std::int64_t>(n - done));
      if (got <= 0) ThrowInputEnded();
      done += static_cast<std::uint64_t>(got);
    }
    position_ += static_cast<std::int64_t>(n);
  }

  Stream& stream_;
  std::int32_t threshold_;
  std::int64_t position_ = 0;
  std::int64_t end_ = 0;
  std::uint64_t maxLength_ = 0;
  std::array<std::uint8_t, kChunk> buffer_{};
  std::int64_t bufferStart_ = 0;
  std::int64_t bufferLength_ = 0;
};

// Reads the whole input in one pass, without recursion. Each definite-length
// constructed element open around the position is a frame; elements in the
// indefinite form are kept open on their frame node's OpenIndefinite chain
// until their end-of-contents marker.
template <class Source>
void Build(TElASN1ConstrainedTag& root, LoadArena& arena, Source& source, std::int64_t offsetBase) {
  struct Frame {
    TElASN1ConstrainedTag* node;
    std::int64_t contentStart;
    std::int64_t contentLength;  // -1: up to the end of the input
    int childDepth;              // nesting depth of the node's children
  };
  TreeBuilder::ReviveOpenIndefinite(root);
  std::vector<Frame, ArenaAllocator<Frame>> frames{ArenaAllocator<Frame>(&arena)};
  frames.reserve(16);
  frames.push_back({&root, 0, -1, 0});
  DerHeader h;
  for (;;) {
    const Frame& frame = frames.back();
    if (frame.contentLength >= 0) {
      const std::int64_t consumed = source.Position() - frame.contentStart;
      if (consumed == frame.contentLength) {
        frames.pop_back();
        continue;
      }
      if (consumed > frame.contentLength) throw EElASN1Error(kMsgInvalidStreamData);
    }
    const std::int64_t start = source.Position();
    if (!ReadDerHeader(source, source.MaxLength(), h)) {
      if (frames.size() == 1) return;
      throw EElASN1Error(kMsgUnexpectedStreamEnd);
    }
    auto& open = TreeBuilder::Open(*frame.node);
    if (h.endOfContents) {
      if (!open.empty()) open.pop_back();
      continue;
    }
    const int depth = frame.childDepth + static_cast<int>(open.size());
    if (depth > kMaxDepth) throw EElASN1Error(kMsgDepthExceeded);
    TElASN1ConstrainedTag* parent = open.empty() ? frame.node : open.back();
    TElASN1CustomTag* node = nullptr;
    if (h.constructed) {
      auto* child = TreeBuilder::Append(*parent, TreeBuilder::NewConstructed(arena));
      child->HeaderLength = h.headerLength;
      child->ElementLength = h.headerLength + static_cast<std::int64_t>(h.contentLength);
      child->LargeContentThreshold = root.LargeContentThreshold;
      if (h.indefinite) {
        child->IndefiniteLength = true;
        open.push_back(child);
      } else if (h.contentLength > 0) {
        frames.push_back({child, source.Position(), static_cast<std::int64_t>(h.contentLength), depth + 1});
      }
      node = child;
    } else {
      std::unique_ptr<TElASN1SimpleTag> content(new (arena) TElASN1SimpleTag);
      source.ReadContent(h, content->DataSource);
      content->ElementLength = source.Position() - start;
      node = TreeBuilder::Append(*parent, std::move(content));
    }
    node->Identifier = h.identifier;
    node->StartOffset = offsetBase + start;
    node->Level = parent->Level + 1;
    if (!h.longTagNumber.empty()) node->LongTagNumber = std::move(h.longTagNumber);
  }
}

}  // namespace

void TreeBuilder::ReviveOpenIndefinite(TElASN1ConstrainedTag& root) {
  auto& open = root.openIndefinite_;
  const TElASN1ConstrainedTag* parent = &root;
  std::size_t alive = 0;
  for (const TElASN1ConstrainedTag* entry : open) {
    const auto& siblings = parent->children_;
    const bool isChild = std::any_of(siblings.rbegin(), siblings.rend(),
                                     [entry](const auto& child) { return child.get() == entry; });
    if (!isChild) break;
    parent = entry;
    ++alive;
  }
  open.resize(alive);
}

LoadArena& TreeBuilder::ArenaFor(TElASN1ConstrainedTag& root, std::int64_t inputLength) {
  // A certificate needs some nine octets of nodes and child lists per octet
  // of input, plus the copy of the input itself.
  constexpr std::int64_t kOctetsPerInputOctet = 10;
  if (!root.arena_) {
    root.arena_ = std::make_unique<LoadArena>(
        static_cast<std::size_t>(std::min<std::int64_t>(inputLength, 1 << 20) * kOctetsPerInputOctet));
  }
  return *root.arena_;
}

void TreeBuilder::LoadBytes(TElASN1ConstrainedTag& root, const void* buffer, std::int64_t length) {
  if (length < 0 || (length > 0 && buffer == nullptr)) throw EElASN1ReadError(kMsgInvalidSize);
  if (length == 0) return;
  LoadArena& arena = ArenaFor(root, length);
  auto* copy = static_cast<std::uint8_t*>(arena.Allocate(static_cast<std::size_t>(length)));
  std::memcpy(copy, buffer, static_cast<std::size_t>(length));
  BufferSource source(copy, length);
  Build(root, arena, source, root.StartOffset + root.HeaderLength);
}

void TreeBuilder::LoadStream(TElASN1ConstrainedTag& root, Stream& stream, std::int64_t length) {
  if (length < 0) throw EElASN1ReadError(kMsgInvalidSize);
  StreamSource source(stream, length, root.LargeContentThreshold);
  Build(root, ArenaFor(root, source.WindowLength()), source, 0);
  source.Finish();
}

}  // namespace kwz::asn1::detail
