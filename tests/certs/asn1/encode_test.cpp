// Writing trees back out: EncodeToBytes, EncodedLength, EncodeToStream.

#include <gtest/gtest.h>

#include "certs/asn1/constrained_tag.h"
#include "certs/asn1/simple_tag.h"
#include "runtime/stream.h"
#include "tests/certs/asn1/asn1_test_util.h"

namespace kwz::asn1 {
namespace {

using testing::Hex;

// Encodes the node with the two-call protocol and checks the length agrees.
Bytes Encode(const TElASN1CustomTag& node) {
  // The first call has a null buffer, so it must return false and set size to the length needed,
  // which has to match EncodedLength. The second call, given a buffer of that size, writes the
  // octets, returns true and leaves size at the count written.
  std::int64_t size = 0;
  EXPECT_FALSE(node.EncodeToBytes(nullptr, size));
  EXPECT_EQ(size, node.EncodedLength());
  Bytes out(static_cast<std::size_t>(size));
  EXPECT_TRUE(node.EncodeToBytes(out.data(), size));
  EXPECT_EQ(size, static_cast<std::int64_t>(out.size()));
  return out;
}

TEST(Encode, LoadedElementsComeOutAsTheyCameIn) {
  struct Case {
    const char* name;
    const char* input;
    const char* output;  // nullptr: the input itself
  };
  // Outputs differ from inputs only where the encoder normalises: lengths in minimal form, a BIT
  // STRING's unused-bits octet written as 0, an empty INTEGER written with one 00 octet, and a
  // leading zero group of a long tag number dropped (9F 80 81 00 -> 9F 81 00).
  const Case cases[] = {
      {"SEQUENCE of INTEGERs", "30 06 02 01 05 02 01 07", nullptr},
      {"indefinite SEQUENCE", "30 80 02 01 05 00 00", nullptr},
      {"nested indefinite", "30 80 31 80 02 01 01 00 00 00 00", nullptr},
      {"non-minimal length comes out minimal", "02 81 01 05", "02 01 05"},
      {"BIT STRING unused bits are written as 0", "03 02 05 A0", "03 02 00 A0"},
      {"INTEGER without content octets", "02 00", "02 01 00"},
      {"long tag numbers", "BF 81 00 03 02 01 05", nullptr},
      {"long tag number with a leading zero group", "9F 80 81 00 00", "9F 81 00 00"},
      {"empty SEQUENCE", "30 00", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes input = Hex(c.input);
    TElASN1ConstrainedTag root;
    // Each top-level element parsed into an empty root becomes one of its children, and each case
    // holds exactly one such element.
    ASSERT_TRUE(root.ParseBytes(input.data(), static_cast<std::int64_t>(input.size())));
    ASSERT_EQ(root.ChildCount(), 1);
    EXPECT_EQ(Encode(*root.ChildAt(0)), c.output ? Hex(c.output) : input);
  }
}

TEST(Encode, LengthFields) {
  // Content sizes on both sides of each length-form boundary; only the header octets and the total
  // size are checked.
  const struct {
    std::size_t content;
    const char* header;
  } cases[] = {{0, "04 00"}, {127, "04 7F"}, {128, "04 81 80"}, {255, "04 81 FF"}, {256, "04 82 01 00"},
               {65535, "04 82 FF FF"}, {65536, "04 83 01 00 00"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    TElASN1SimpleTag node;
    node.Identifier = 0x04;
    node.SetContent(Bytes(c.content, 0xAB));
    const Bytes header = Hex(c.header);
    const Bytes out = Encode(node);
    ASSERT_EQ(out.size(), header.size() + c.content);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(header.size())), header);
  }
}

TEST(Encode, SizeProtocol) {
  TElASN1SimpleTag node;
  node.Identifier = 0x02;
  node.SetContent(Hex("01 02"));
  // Filled with EE so the test can tell which octets were written and which were not.
  Bytes buffer(8, 0xEE);
  // A size of 3 is one short of the 4 needed, so the call fails, reports 4 and writes nothing.
  std::int64_t size = 3;
  EXPECT_FALSE(node.EncodeToBytes(buffer.data(), size)) << "too small";
  EXPECT_EQ(size, 4);
  EXPECT_EQ(buffer, Bytes(8, 0xEE)) << "nothing written";
  // With a buffer larger than needed, size comes back as the 4 octets actually written, and the
  // rest of the buffer stays EE.
  size = 8;
  EXPECT_TRUE(node.EncodeToBytes(buffer.data(), size));
  EXPECT_EQ(size, 4);
  EXPECT_EQ(buffer, Hex("02 02 01 02 EE EE EE EE"));
}

TEST(Encode, BuiltTrees) {
  TElASN1ConstrainedTag sequence;
  sequence.Identifier = 0x30;
  // AppendChild(false) adds a primitive child and AppendChild(true) a constructed one, returning
  // the new child's index for ChildAt.
  auto& number = static_cast<TElASN1SimpleTag&>(*sequence.ChildAt(sequence.AppendChild(false)));
  number.Identifier = 0x02;
  number.SetContent(Hex("05"));
  auto& inner = static_cast<TElASN1ConstrainedTag&>(*sequence.ChildAt(sequence.AppendChild(true)));
  inner.Identifier = 0xA0;
  EXPECT_EQ(Encode(sequence), Hex("30 05 02 01 05 A0 00"));

  // In the indefinite form the length is 80 and the content is followed by an end-of-contents pair
  // 00 00, which adds two octets to the outer length (5 -> 7).
  inner.IndefiniteLength = true;
  EXPECT_EQ(Encode(sequence), Hex("30 07 02 01 05 A0 80 00 00"));

  // With EmitHeader false only the content octets are written, so the INTEGER 02 01 05 becomes
  // just 05 and the outer length drops back to 5.
  number.EmitHeader = false;
  EXPECT_EQ(Encode(sequence), Hex("30 05 05 A0 80 00 00"));

  // The outer header is dropped as well, but its children are still written.
  sequence.EmitHeader = false;
  EXPECT_EQ(Encode(sequence), Hex("05 A0 80 00 00"));
}

TEST(Encode, StreamGetsTheSameOctets) {
  // A definite SEQUENCE holding an indefinite one, so the stream path is checked with both length
  // forms.
  const Bytes input = Hex("30 0B 04 03 AA BB CC 30 80 05 00 00 00");
  TElASN1ConstrainedTag root;
  ASSERT_TRUE(root.ParseBytes(input.data(), static_cast<std::int64_t>(input.size())));
  MemoryStream out;
  root.ChildAt(0)->EncodeToStream(out);
  EXPECT_EQ(out.Data(), input);
}

TEST(Encode, LargeStreamWindowIsCopiedInPieces) {
  // An OCTET STRING of 100000 octets left in the stream when loading.
  Bytes input = Hex("04 83 01 86 A0");
  // The length octets 83 01 86 A0 give 0x0186A0, which is 100000.
  for (int i = 0; i < 100000; ++i) input.push_back(static_cast<std::uint8_t>(i * 7));
  MemoryStream source(input);
  TElASN1ConstrainedTag root;
  // With the threshold at 1000, the content is left in the source stream as a window instead of
  // being copied into memory.
  root.LargeContentThreshold = 1000;
  ASSERT_TRUE(root.ParseStream(source, 0));
  const auto& node = static_cast<const TElASN1SimpleTag&>(*root.ChildAt(0));
  // Being a StreamWindow, both encodes must read the content back from the source stream, once
  // into a buffer and once into another stream.
  ASSERT_EQ(node.DataSource.GetKind(), TElASN1DataSource::Kind::StreamWindow);
  EXPECT_EQ(Encode(node), input);
  MemoryStream out;
  node.EncodeToStream(out);
  EXPECT_EQ(out.Data(), input);
}

}  // namespace
}  // namespace kwz::asn1
