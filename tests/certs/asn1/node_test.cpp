// The node classes' own operations, the data source, and the error classes.

#include <gtest/gtest.h>

#include "certs/asn1/asn1_error.h"
#include "certs/asn1/constrained_tag.h"
#include "certs/asn1/simple_tag.h"
#include "runtime/stream.h"
#include "tests/certs/asn1/asn1_test_util.h"

namespace kwz::asn1 {
namespace {

using testing::Hex;

// AppendChild returns the new child's index, and its flag picks a constructed or a primitive
// child, so three calls give indices 0, 1 and 2.
TEST(Node, ChildrenByIndex) {
  TElASN1ConstrainedTag root;
  EXPECT_EQ(root.AppendChild(false), 0);
  EXPECT_EQ(root.AppendChild(true), 1);
  EXPECT_EQ(root.AppendChild(false), 2);
  EXPECT_FALSE(root.ChildAt(0)->IsConstructedNode());
  EXPECT_TRUE(root.ChildAt(1)->IsConstructedNode());
  // Marks the last child so that, after index 1 is deleted, its move down to index 1 can be seen.
  root.ChildAt(2)->Identifier = 0x05;
  // -1 and 3 lie one step outside the range 0..2; lookups there give nullptr and deletions fail
  // without touching the list.
  for (int outside : {-1, 3}) {
    SCOPED_TRACE(outside);
    EXPECT_EQ(root.ChildAt(outside), nullptr);
    EXPECT_FALSE(root.DeleteChild(outside));
    EXPECT_EQ(root.ChildCount(), 3);
  }
  EXPECT_TRUE(root.DeleteChild(1));
  ASSERT_EQ(root.ChildCount(), 2);
  EXPECT_EQ(root.ChildAt(1)->Identifier, 0x05) << "the gap is closed";
  root.ClearChildren();
  EXPECT_EQ(root.ChildCount(), 0);
}

// The input holds a SEQUENCE wrapping an OID, an empty constructed tag A3, and a tag whose first
// octet 9F has all five low bits set, the long-form marker.
TEST(Node, TypeChecks) {
  const Bytes input = Hex("30 03 06 01 2A A3 00 9F 1F 00");
  TElASN1ConstrainedTag root;
  ASSERT_TRUE(root.ParseBytes(input.data(), static_cast<std::int64_t>(input.size())));
  const TElASN1CustomTag& sequence = *root.ChildAt(0);
  // HasType matches the identifier octet together with the constructed flag, so 0x30 asked as
  // primitive fails; TagNumber keeps the low five bits, 0x30 & 0x1F = 0x10.
  EXPECT_TRUE(sequence.HasType(0x30, true));
  EXPECT_FALSE(sequence.HasType(0x30, false));
  EXPECT_EQ(sequence.TagNumber(), 0x10);
  // The static_cast relies on the constructed sequence having been loaded as a
  // TElASN1ConstrainedTag.
  const auto& oid = *static_cast<const TElASN1ConstrainedTag&>(sequence).ChildAt(0);
  EXPECT_TRUE(oid.HasType(0x06, false));
  EXPECT_TRUE(root.ChildAt(1)->HasType(0xA3, true));
  // 0xA3 & 0x1F = 3.
  EXPECT_EQ(root.ChildAt(1)->TagNumber(), 3);
  // 0x9F & 0x1F = 31, the long-form marker rather than the number itself.
  EXPECT_EQ(root.ChildAt(2)->TagNumber(), 31) << "a long tag number lives in LongTagNumber";
}

// A simple tag refuses both ways of loading an encoding, and its DataSource stays empty.
TEST(Node, PrimitiveNodesDoNotLoad) {
  const Bytes input = Hex("02 01 05");
  TElASN1SimpleTag node;
  EXPECT_FALSE(node.ParseBytes(input.data(), 3));
  MemoryStream stream(input);
  EXPECT_FALSE(node.ParseStream(stream, 0));
  EXPECT_EQ(node.DataSource.Size(), 0);
}

// JoinChildContents takes the buffer's capacity in size and leaves in it the octets joined or
// needed: three primitive children give AA BB CC, 2 + 0 + 1 = 3 octets.
TEST(Node, JoinChildContents) {
  struct Case {
    const char* name;
    const char* input;  // loaded into the root
    std::int64_t size;
    bool result;
    std::int64_t sizeAfter;
    const char* joined;
  };
  // The small buffer fails yet reports the 3 octets needed, while a constructed child fails and
  // leaves size at its capacity of 10.
  const Case cases[] = {
      {"primitive children", "04 02 AA BB 04 00 04 01 CC", 3, true, 3, "AA BB CC"},
      {"larger buffer", "04 02 AA BB 04 01 CC", 10, true, 3, "AA BB CC"},
      {"buffer too small", "04 02 AA BB 04 01 CC", 2, false, 3, ""},
      {"a constructed child", "04 01 AA 24 00", 10, false, 10, ""},
      {"no children", "", 0, true, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes input = Hex(c.input);
    TElASN1ConstrainedTag root;
    ASSERT_TRUE(root.ParseBytes(input.data(), static_cast<std::int64_t>(input.size())));
    // The 0xEE filler marks unwritten octets; only the first size octets are compared, and only
    // when the join succeeds.
    Bytes buffer(static_cast<std::size_t>(c.size), 0xEE);
    std::int64_t size = c.size;
    EXPECT_EQ(root.JoinChildContents(buffer.data(), size), c.result);
    EXPECT_EQ(size, c.sizeAfter);
    if (c.result) {
      EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + size), Hex(c.joined));
    }
  }
}

// The window starts at offset 2 of a six-octet stream, and its length 0 makes Size 6 - 2 = 4.
TEST(DataSource, MemoryAndStreamWindow) {
  MemoryStream stream(Hex("00 11 22 33 44 55"));
  TElASN1DataSource window;
  window.SetStreamWindow(stream, 2, 0);
  EXPECT_EQ(window.Size(), 4) << "length 0 reaches to the end of the stream";
  EXPECT_EQ(window.ReadAll(), Hex("22 33 44 55"));

  struct Slice {
    std::int64_t count;
    std::int64_t position;
    const char* octets;
  };
  // Positions count from the source's start: 2@1 gives 33 44, 10@2 is cut to the 2 octets left,
  // and a position at the end or below zero reads nothing.
  const Slice slices[] = {{2, 1, "33 44"}, {10, 2, "44 55"}, {1, 4, ""}, {1, -1, ""}};
  TElASN1DataSource memory;
  memory.SetOctets(Hex("22 33 44 55"));
  // Both kinds of source must give the same slices for the same content.
  for (const TElASN1DataSource* source : {&window, &memory}) {
    for (const auto& s : slices) {
      SCOPED_TRACE(std::to_string(s.count) + "@" + std::to_string(s.position));
      Bytes out(10);
      // ReadSlice returns how many octets it copied, which trims out.
      out.resize(static_cast<std::size_t>(source->ReadSlice(out.data(), s.count, s.position)));
      EXPECT_EQ(out, Hex(s.octets));
    }
  }

  TElASN1DataSource copy;
  copy.CopyFrom(window);
  // CopyFrom keeps the kind of its source, so this copy still reads through the stream.
  EXPECT_EQ(copy.GetKind(), TElASN1DataSource::Kind::StreamWindow);
  EXPECT_EQ(copy.ReadAll(), Hex("22 33 44 55"));
  copy.CopyFrom(memory);
  // Clearing the original after copying shows that the copy does not share its octets.
  memory.SetOctets(Bytes{});
  EXPECT_EQ(copy.ReadAll(), Hex("22 33 44 55")) << "the copy keeps its octets";

  // A window longer than what the stream still holds reads what there is.
  TElASN1DataSource longWindow;
  // 6 - 4 leaves 2 octets, so the length 10 is cut to 2.
  longWindow.SetStreamWindow(stream, 4, 10);
  EXPECT_EQ(longWindow.ReadAll(), Hex("44 55"));
}

// A code of 0 leaves the message as given; any other code is appended as " (error code is N)".
TEST(Errors, ClassesCodesAndMessages) {
  const EElError plain("Bad certificate");
  EXPECT_STREQ(plain.what(), "Bad certificate");
  EXPECT_EQ(plain.ErrorCode(), 0);
  EXPECT_STREQ(plain.ClassName(), "EElError");

  const EElError coded("Bad certificate", 7);
  EXPECT_STREQ(coded.what(), "Bad certificate (error code is 7)");
  EXPECT_EQ(coded.ErrorCode(), 7);

  const EElASN1Error structure(kMsgInvalidStreamData);
  const EElASN1ReadError read(kMsgInvalidSize);
  EXPECT_STREQ(structure.ClassName(), "EElASN1Error");
  EXPECT_STREQ(read.ClassName(), "EElASN1ReadError");
  EXPECT_EQ(read.ErrorCode(), 0);
  // Through the base Exception reference, ClassName and what() still give the derived class's name
  // and message.
  const Exception& base = read;
  EXPECT_STREQ(base.ClassName(), "EElASN1ReadError");
  EXPECT_STREQ(base.what(), "Invalid size");
}

}  // namespace
}  // namespace kwz::asn1
