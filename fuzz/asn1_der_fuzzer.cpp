// The DER reader on anything: the whole buffer loaded into a tree, the same
// through a stream with the default and a small large-content threshold
// (contents left in the stream are read back from it), and the event
// reader. Every tree is walked and encoded again.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <vector>

#include "certs/asn1/constrained_tag.h"
#include "certs/asn1/parser.h"
#include "certs/asn1/simple_tag.h"
#include "runtime/stream.h"

namespace {

using kwz::asn1::TElASN1ConstrainedTag;
using kwz::asn1::TElASN1CustomTag;
using kwz::asn1::TElASN1SimpleTag;

// Reads every node's fields and content, in a loop rather than by recursion.
void Walk(const TElASN1ConstrainedTag& root) {
  std::vector<const TElASN1ConstrainedTag*> pending{&root};
  volatile std::int64_t sink = 0;
  while (!pending.empty()) {
    const TElASN1ConstrainedTag* node = pending.back();
    pending.pop_back();
    for (int i = 0; i < node->ChildCount(); ++i) {
      const TElASN1CustomTag* child = node->ChildAt(i);
      sink = sink + child->Identifier + child->StartOffset + child->ElementLength + child->Level;
      if (child->IsConstructedNode()) {
        pending.push_back(static_cast<const TElASN1ConstrainedTag*>(child));
      } else {
        sink = sink + static_cast<std::int64_t>(static_cast<const TElASN1SimpleTag*>(child)->GetContent().size());
      }
    }
  }
}

void EncodeAgain(const TElASN1ConstrainedTag& root) {
  std::int64_t size = 0;
  root.EncodeToBytes(nullptr, size);
  if (size <= 0 || size > (1 << 24)) return;
  std::vector<std::uint8_t> out(static_cast<size_t>(size));
  root.EncodeToBytes(out.data(), size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  {
    TElASN1ConstrainedTag root;
    root.ParseBytes(data, static_cast<std::int64_t>(size));
    Walk(root);
    EncodeAgain(root);
  }
  for (std::int32_t threshold : {0, 16}) {
    kwz::MemoryStream stream(std::vector<std::uint8_t>(data, data + size));
    TElASN1ConstrainedTag root;
    root.LargeContentThreshold = threshold;
    root.ParseStream(stream, 0);
    Walk(root);
    EncodeAgain(root);
  }
  {
    kwz::asn1::TElASN1Parser parser;
    size_t at = 0;
    parser.MaxLength = static_cast<std::int64_t>(size);
    parser.ReadHandler = [&](kwz::asn1::TElASN1Parser&, void* destination, std::int64_t& count) {
      const size_t take = std::min(static_cast<size_t>(count < 0 ? 0 : count), size - at);
      if (take > 0) std::memcpy(destination, data + at, take);
      at += take;
      count = static_cast<std::int64_t>(take);
    };
    parser.SkipHandler = [&](kwz::asn1::TElASN1Parser&, std::int64_t& count) {
      at += std::min(static_cast<size_t>(count < 0 ? 0 : count), size - at);
    };
    std::int64_t events = 0;
    parser.ElementHandler = [&](kwz::asn1::TElASN1Parser&, std::uint8_t, bool, const std::uint8_t*, int,
                                std::int64_t, const std::uint8_t*, std::uint8_t, bool&) { ++events; };
    parser.LargeContentThreshold = 16;
    try {
      parser.Run();
    } catch (const std::exception&) {
      // Malformed input ends the run: that is the reader's answer.
    }
  }
  return 0;
}
