#include "certs/asn1/tree_builder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <limits>

#include "certs/asn1/der_header.h"
#include "certs/asn1/simple_tag.h"

namespace kwz::asn1::detail {
namespace {

[[noreturn]] void ThrowInputEnded() { throw EElASN1ReadError(kMsgInvalidSequence); }

// The content of an INTEGER without content octets.
constexpr std::uint8_t kZeroOctet[1] = {0x00};

// Identifier octets whose element needs nothing beyond its one length octet
// (when that is below 0x80): not the end-of-contents marker 00, not a long
// tag number, not a universal BIT STRING with its unused-bits octet.
constexpr std::array<bool, 256> kPlainIdentifier = [] {
  std::array<bool, 256> plain{};
  for (int id = 0; id < 256; ++id) {
    plain[id] = id != 0x00 && (id & 0x1F) != kLongTagNumber && id != kIdentifierBitString;
  }
  return plain;
}();

// Input held in memory: the loading node's private copy of the caller's
// octets. Primitive contents point into this copy instead of copying again.
class BufferSource {
 public:
  BufferSource(std::uint8_t* data, std::int64_t size) : data_(data), next_(data), end_(data + size) {}

  std::int64_t Position() const noexcept { return next_ - data_; }
  std::uint64_t MaxLength() const noexcept { return static_cast<std::uint64_t>(end_ - data_); }

  bool ReadFirstOctet(std::uint8_t& octet) {
    if (next_ == end_) return false;
    octet = *Take(1);
    return true;
  }
  std::uint8_t ReadOctet() { return *Take(1); }

  // Most headers are an identifier octet with a low tag number and a single
  // length octet; those are read here, the others by ReadDerHeader.
  bool ReadHeader(DerHeader& h, Bytes& longTagNumber) {
    if (end_ - next_ >= 2) {
      const std::uint8_t* octets = Take(2);
      const std::uint8_t id = octets[0];
      const std::uint8_t length = octets[1];
      if (kPlainIdentifier[id] && length < 0x80) {
        if (length > MaxLength()) RaiseReadError(kMsgInvalidSize);
        h.identifier = id;
        h.indefinite = false;
        h.unusedBits = 0;
        h.headerLength = 2;
        h.contentLength = length;
        return true;
      }
      next_ -= 2;
    }
    return ReadDerHeader(*this, MaxLength(), h, longTagNumber);
  }

  void ReadContent(const DerHeader& h, TElASN1DataSource& content) {
    const std::uint64_t n = h.contentLength;
    if (h.HasUnusedBits()) {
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
    if (n > static_cast<std::uint64_t>(end_ - next_)) ThrowInputEnded();
    std::uint8_t* octets = next_;
    next_ += n;
    return octets;
  }

  std::uint8_t* const data_;
  std::uint8_t* next_;
  std::uint8_t* const end_;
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

  bool ReadHeader(DerHeader& h, Bytes& longTagNumber) { return ReadDerHeader(*this, MaxLength(), h, longTagNumber); }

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
      if (h.HasUnusedBits()) content.SetOctets(Bytes{0x00});
      else if (h.identifier == kIdentifierInteger) TreeBuilder::SetLoadedContent(content, kZeroOctet, 1);
      return;
    }
    // Large contents stay in the stream. INTEGERs are always read, and so
    // are BIT STRINGs, whose content differs from their octets in the stream.
    if (threshold_ != 0 && n > static_cast<std::uint64_t>(static_cast<std::int64_t>(threshold_)) &&
        h.TagNumber() != 2 && !h.HasUnusedBits()) {
      Require(n);
      content.SetStreamWindow(stream_, position_, static_cast<std::int64_t>(n));
      position_ += static_cast<std::int64_t>(n);
      return;
    }
    Require(n);
    const std::size_t extra = h.HasUnusedBits() ? 1 : 0;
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

// Room to reserve for the children of a definite-length constructed element:
// a content of n octets holds at most n / 2 of them. In certificates no
// element has more than eight.
std::size_t ExpectedChildren(std::uint64_t contentLength) {
  constexpr std::uint64_t kMostExpected = 8;
  return static_cast<std::size_t>(std::min(contentLength / 2, kMostExpected));
}

// Reads the whole input in one pass, without recursion. Each definite-length
// constructed element open around the position is a frame; elements in the
// indefinite form are kept open on their frame node's OpenIndefinite chain
// until their end-of-contents marker.
// The definite-length constructed elements open around the position, in
// arena memory: a plain stack that the loop below keeps its top of in
// registers (more room, rarely needed, comes out of line).
template <class Frame>
class FrameStack {
 public:
  explicit FrameStack(LoadArena& arena) : arena_(arena) { Reserve(16); }
  Frame* Push(const Frame& frame) {
    if (top_ + 1 == limit_) Reserve(2 * static_cast<std::size_t>(limit_ - base_));
    *++top_ = frame;
    return top_;
  }
  Frame* Pop() noexcept { return --top_; }
  Frame* Top() const noexcept { return top_; }
  bool Outermost() const noexcept { return top_ == base_; }

 private:
  void Reserve(std::size_t capacity) {
    auto* frames = static_cast<Frame*>(arena_.Allocate(capacity * sizeof(Frame)));
    const std::size_t used = base_ == nullptr ? 0 : static_cast<std::size_t>(top_ - base_) + 1;
    for (std::size_t i = 0; i < used; ++i) frames[i] = base_[i];
    base_ = frames;
    top_ = frames + used - 1;
    limit_ = frames + capacity;
  }

  LoadArena& arena_;
  Frame* base_ = nullptr;
  Frame* top_ = nullptr;
  Frame* limit_ = nullptr;
};

// Reads the whole input in one pass, without recursion. Each definite-length
// constructed element open around the position is a frame; elements in the
// indefinite form are kept open on their frame node's OpenIndefinite chain
// until their end-of-contents marker.
template <class Source>
void Build(TElASN1ConstrainedTag& root, LoadArena& arena, Source& source, std::int64_t offsetBase) {
  struct Frame {
    TElASN1ConstrainedTag* node;
    std::int64_t end;               // position after the node's content
    TElASN1ConstrainedTag* parent;  // of the next element: node, or the innermost element open in it
    int depth;                      // nesting depth of the next element
    std::int32_t level;             // Level of the next element
  };
  TreeBuilder::ReviveOpenIndefinite(root);
  FrameStack<Frame> frames(arena);
  // Where the next element goes after the frame's OpenIndefinite chain changed.
  const auto target = [](Frame& frame, int childDepth) {
    const TreeBuilder::OpenChain* open = TreeBuilder::Open(*frame.node);
    const bool none = open == nullptr || open->empty();
    frame.parent = none ? frame.node : open->back();
    frame.depth = childDepth + (none ? 0 : static_cast<int>(open->size()));
    frame.level = frame.parent->Level + 1;
  };
  // The loading node's content is the whole input.
  Frame* top = frames.Push({&root, std::numeric_limits<std::int64_t>::max(), nullptr, 0, 0});
  target(*top, 0);
  const std::int32_t threshold = root.LargeContentThreshold;
  DerHeader h;
  Bytes longTagNumber;
  std::int64_t frameEnd = top->end;
  for (;;) {
    const std::int64_t start = source.Position();
    if (start >= frameEnd) {
      if (start > frameEnd) throw EElASN1Error(kMsgInvalidStreamData);
      top = frames.Pop();
      frameEnd = top->end;
      continue;
    }
    if (!source.ReadHeader(h, longTagNumber)) {
      if (!frames.Outermost()) throw EElASN1Error(kMsgUnexpectedStreamEnd);
      return;
    }
    Frame& frame = *top;
    if (h.EndOfContents()) {
      TreeBuilder::OpenChain* open = TreeBuilder::Open(*frame.node);
      if (open != nullptr && !open->empty()) {
        const int childDepth = frame.depth - static_cast<int>(open->size());
        open->pop_back();
        target(frame, childDepth);
      }
      continue;
    }
    if (frame.depth > kMaxDepth) throw EElASN1Error(kMsgDepthExceeded);
    TElASN1ConstrainedTag& parent = *frame.parent;
    const std::int64_t startOffset = offsetBase + start;
    if (!h.Constructed()) {
      auto* primitive = TreeBuilder::NewNode<TElASN1SimpleTag>(arena);
      // A node whose content cannot be read is not appended (the arena
      // frees it).
      source.ReadContent(h, primitive->DataSource);
      TreeBuilder::AppendLoaded(parent, primitive, arena);
      primitive->Identifier = h.identifier;
      primitive->StartOffset = startOffset;
      // (for a BIT STRING with the unused-bits octet)
      primitive->ElementLength =
          h.headerLength + static_cast<std::int64_t>(h.contentLength) + (h.HasUnusedBits() ? 1 : 0);
      primitive->Level = frame.level;
      if (h.LongTag()) primitive->LongTagNumber = std::move(longTagNumber);
      continue;
    }
    auto* constructed = TreeBuilder::NewNode<TElASN1ConstrainedTag>(arena);
    TreeBuilder::AppendLoaded(parent, constructed, arena);
    constructed->Identifier = h.identifier;
    constructed->StartOffset = startOffset;
    constructed->ElementLength = h.headerLength + static_cast<std::int64_t>(h.contentLength);
    constructed->HeaderLength = h.headerLength;
    constructed->Level = frame.level;
    constructed->LargeContentThreshold = threshold;
    if (h.LongTag()) constructed->LongTagNumber = std::move(longTagNumber);
    if (h.indefinite) {
      constructed->IndefiniteLength = true;
      TreeBuilder::OpenChain& open = TreeBuilder::OpenForPush(*frame.node);
      const int childDepth = frame.depth - static_cast<int>(open.size());
      open.push_back(constructed);
      target(frame, childDepth);
    } else if (h.contentLength > 0) {
      TreeBuilder::ReserveChildren(*constructed, ExpectedChildren(h.contentLength), arena);
      const std::int64_t end = source.Position() + static_cast<std::int64_t>(h.contentLength);
      top = frames.Push({constructed, end, constructed, frame.depth + 1, frame.level + 1});
      frameEnd = end;
    }
  }
}

// Copies count pointers that were stored one at a time a moment ago, one
// at a time: a wider load (a vectorised loop, memcpy) of such entries
// cannot take them from the store buffer and waits until they are written.
void CopyJustStored(TElASN1CustomTag* const* from, std::size_t count, TElASN1CustomTag** to) noexcept {
  for (std::size_t i = 0; i < count; ++i) {
    TElASN1CustomTag* entry = from[i];
    asm("" : "+r"(entry));  // keeps the loop a loop of single pointers
    to[i] = entry;
  }
}

}  // namespace

void TreeBuilder::ReviveOpenIndefinite(TElASN1ConstrainedTag& root) {
  if (!root.openIndefinite_) return;
  auto& open = *root.openIndefinite_;
  const TElASN1ConstrainedTag* parent = &root;
  std::size_t alive = 0;
  for (const TElASN1ConstrainedTag* entry : open) {
    // An open element is most likely its parent's last child.
    const auto& siblings = parent->children_;
    const auto last = std::make_reverse_iterator(siblings.end());
    const auto first = std::make_reverse_iterator(siblings.begin());
    const bool isChild = std::find(last, first, entry) != first;
    if (!isChild) break;
    parent = entry;
    ++alive;
  }
  open.resize(alive);
}

template <class Node>
Node* TreeBuilder::PlaceNode(LoadArena::NodeSlab& slab, std::uint8_t*& run, LoadArena& arena, std::int64_t startOffset,
                             std::int64_t elementLength, std::int32_t level, std::uint8_t id) {
  if (run == slab.RunEnd()) run = slab.NewRun(sizeof(Node), arena);
  auto* node = ::new (run) Node;
  run += sizeof(Node);
  node->inArena_ = true;
  node->StartOffset = startOffset;
  node->ElementLength = elementLength;
  node->Level = level;
  node->Identifier = id;
  return node;
}

bool TreeBuilder::LoadPlain(TElASN1ConstrainedTag& root, LoadArena& arena, std::uint8_t* data, std::int64_t size,
                            std::int64_t offsetBase) {
  constexpr int kMostDepth = 64;
  constexpr std::size_t kFewestPerLevel = 16;
  // The children of the elements of one nesting level follow each other
  // in that level's row of child pointers (arena memory): while an
  // element is open, nothing else at its children's level starts, so its
  // children end up side by side and become its child list where they
  // lie, with nothing copied. Full rows are followed by larger ones.
  struct Level {
    TElASN1CustomTag** next = nullptr;   // the row's first free entry
    TElASN1CustomTag** limit = nullptr;  // the row's end
  };
  Level rows[kMostDepth + 1];
  // The constructed elements open around the position: the node, where
  // its content ends and where its children start in their row. The
  // innermost one's row entries are in locals. The loading node gets its
  // new children at the end, when nothing can fail any more.
  TElASN1ConstrainedTag* nodes[kMostDepth + 1];
  const std::uint8_t* ends[kMostDepth + 1];
  TElASN1CustomTag** firstChild[kMostDepth + 1];
  int depth = 0;
  const std::uint8_t* end = data + size;
  ends[0] = end;
  firstChild[0] = nullptr;
  TElASN1CustomTag** next = nullptr;
  TElASN1CustomTag** limit = nullptr;
  // The innermost element's children so far move to a new row, at least
  // twice as long as the room they had.
  const auto newRow = [&] {
    const auto used = static_cast<std::size_t>(next - firstChild[depth]);
    const std::size_t capacity = std::max(kFewestPerLevel, 2 * static_cast<std::size_t>(limit - firstChild[depth]));
    auto** row = static_cast<TElASN1CustomTag**>(arena.Allocate(capacity * sizeof(TElASN1CustomTag*)));
    CopyJustStored(firstChild[depth], used, row);
    firstChild[depth] = row;
    next = row + used;
    limit = row + capacity;
  };
  std::int32_t level = root.Level + 1;
  const std::int32_t threshold = root.LargeContentThreshold;
  // StartOffset is the element's address plus this.
  const std::int64_t offsetOfAddress = offsetBase - reinterpret_cast<std::intptr_t>(data);
  LoadArena::NodeSlab& primitiveSlab = arena.primitiveNodes_;
  LoadArena::NodeSlab& constructedSlab = arena.constructedNodes_;
  std::uint8_t* primitiveNext = primitiveSlab.RunNext();
  std::uint8_t* constructedNext = constructedSlab.RunNext();
  const auto handBack = [&] {
    primitiveSlab.HandBack(primitiveNext);
    constructedSlab.HandBack(constructedNext);
  };

  std::uint8_t* p = data;
  for (;;) {
    while (p == end) {
      const auto count = static_cast<std::int32_t>(next - firstChild[depth]);
      if (depth == 0) {
        handBack();
        root.children_.ReserveMore(count, arena);
        CopyJustStored(firstChild[0], static_cast<std::size_t>(count), root.children_.AppendRoom(count));
        return true;
      }
      nodes[depth]->children_.AdoptRoom(firstChild[depth], count);
      rows[depth] = {next, limit};
      --depth;
      --level;
      end = ends[depth];
      next = rows[depth].next;
      limit = rows[depth].limit;
    }
    // Every element lies within the one around it.
    if (end - p < 2) break;
    const std::int64_t startOffset = reinterpret_cast<std::intptr_t>(p) + offsetOfAddress;
    const std::uint8_t id = p[0];
    std::uint64_t length = p[1];
    std::int32_t headerLength = 2;
    p += 2;
    if (id == 0x00 || (id & 0x1F) == kLongTagNumber) break;
    if (length >= 0x80) {
      const int k = static_cast<int>(length & 0x7F);
      if (k == 0 || k > kMaxLengthOctets || end - p < k) break;
      length = 0;
      for (int i = 0; i < k; ++i) length = (length << 8) | p[i];
      p += k;
      headerLength += k;
    }
    if (length > static_cast<std::uint64_t>(end - p)) break;
    const std::int64_t elementLength = headerLength + static_cast<std::int64_t>(length);
    if (next == limit) newRow();

    if ((id & 0x20) == 0) {
      const std::uint8_t* content = p;
      auto contentLength = static_cast<std::int64_t>(length);
      if (id == kIdentifierBitString) {
        if (length == 0) break;
        // The unused-bits octet becomes the 00 that the content starts with.
        *p = 0x00;
      } else if (length == 0) {
        content = id == kIdentifierInteger ? kZeroOctet : nullptr;
        contentLength = id == kIdentifierInteger ? 1 : 0;
      }
      p += length;
      auto* node = PlaceNode<TElASN1SimpleTag>(primitiveSlab, primitiveNext, arena, startOffset, elementLength, level, id);
      SetLoadedContent(node->DataSource, content, contentLength);
      *next++ = node;
      continue;
    }
    if (length > 0 && depth == kMostDepth) break;
    auto* node =
        PlaceNode<TElASN1ConstrainedTag>(constructedSlab, constructedNext, arena, startOffset, elementLength, level, id);
    node->HeaderLength = headerLength;
    node->LargeContentThreshold = threshold;
    *next++ = node;
    if (length > 0) {
      rows[depth] = {next, limit};
      ++depth;
      ++level;
      end = p + length;
      nodes[depth] = node;
      ends[depth] = end;
      next = rows[depth].next;
      limit = rows[depth].limit;
      firstChild[depth] = next;
    }
  }
  handBack();
  return false;
}

LoadArena& TreeBuilder::ArenaFor(TElASN1ConstrainedTag& root, std::int64_t inputLength) {
  // A certificate needs some nine octets of nodes and child lists per octet
  // of input, plus the copy of the input itself.
  constexpr std::int64_t kOctetsPerInputOctet = 10;
  if (!root.arena_) {
    root.arena_.reset(LoadArena::Create(
        static_cast<std::size_t>(std::min<std::int64_t>(inputLength, 1 << 20) * kOctetsPerInputOctet)));
  }
  return *root.arena_;
}

void TreeBuilder::LoadBytes(TElASN1ConstrainedTag& root, const void* buffer, std::int64_t length) {
  if (length < 0 || (length > 0 && buffer == nullptr)) throw EElASN1ReadError(kMsgInvalidSize);
  if (length == 0) return;
  LoadArena& arena = ArenaFor(root, length);
  auto* copy = static_cast<std::uint8_t*>(arena.Allocate(static_cast<std::size_t>(length)));
  std::memcpy(copy, buffer, static_cast<std::size_t>(length));
  const std::int64_t offsetBase = root.StartOffset + root.HeaderLength;
  // Most inputs (certificates among them) are plain; the others, and any
  // input that would fail, go through the general loop, which raises the
  // failure where it meets it.
  ReviveOpenIndefinite(root);
  const OpenChain* open = Open(root);
  if ((open == nullptr || open->empty()) && LoadPlain(root, arena, copy, length, offsetBase)) return;
  BufferSource source(copy, length);
  Build(root, arena, source, offsetBase);
}

void TreeBuilder::LoadStream(TElASN1ConstrainedTag& root, Stream& stream, std::int64_t length) {
  if (length < 0) throw EElASN1ReadError(kMsgInvalidSize);
  StreamSource source(stream, length, root.LargeContentThreshold);
  Build(root, ArenaFor(root, source.WindowLength()), source, 0);
  source.Finish();
}

}  // namespace kwz::asn1::detail
