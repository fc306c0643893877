// Loading DER into a node tree: ParseBytes and ParseStream.

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "certs/asn1/asn1_error.h"
#include "certs/asn1/constrained_tag.h"
#include "certs/asn1/parser.h"
#include "certs/asn1/simple_tag.h"
#include "certs/asn1/tree_builder.h"
#include "runtime/stream.h"
#include "tests/certs/asn1/asn1_test_util.h"

namespace kwz::asn1 {
namespace {

using testing::Describe;
using testing::Hex;
using testing::NestedSequences;

// One loading case: hex input and the Describe text expected for the whole tree.
struct TreeCase {
  const char* name;
  const char* input;
  const char* tree;
};

// Offsets count from the start of the input, and top-level elements are at level 1. el is the
// header plus the content for a definite element, but only the header (2) for an indefinite one,
// whose children follow as separate entries. A long tag number keeps its base-128 digits packed
// into octets: 81 00 (128) is kept as 00 80.
const TreeCase kTrees[] = {
    {"empty SEQUENCE", "30 00", "0:1 30 c hl=2 el=2"},
    {"INTEGER without content octets", "02 00", "0:1 02 p el=2 =00"},
    {"INTEGER", "02 01 05", "0:1 02 p el=3 =05"},
    {"BIT STRING: unused-bits count becomes 00", "03 02 05 A0", "0:1 03 p el=4 =00A0"},
    {"BIT STRING without bit octets", "03 01 00", "0:1 03 p el=3 =00"},
    {"SEQUENCE of two INTEGERs", "30 06 02 01 05 02 01 07",
     "0:1 30 c hl=2 el=8; 2:2 02 p el=3 =05; 5:2 02 p el=3 =07"},
    {"indefinite SEQUENCE", "30 80 02 01 05 00 00", "0:1 30 c hl=2 el=2 inf; 2:2 02 p el=3 =05"},
    {"non-minimal length octets", "02 81 01 05", "0:1 02 p el=4 =05"},
    {"two top-level elements in input order", "02 01 01 04 01 FF", "0:1 02 p el=3 =01; 3:1 04 p el=3 =FF"},
    {"end-of-contents pair after the last element is ignored", "02 01 01 00 00", "0:1 02 p el=3 =01"},
    {"context [3] primitive is not a BIT STRING", "83 02 05 A0", "0:1 83 p el=4 =05A0"},
    {"context [2] primitive is not an INTEGER", "82 00", "0:1 82 p el=2 ="},
    {"long length form", "04 82 00 03 AA BB CC", "0:1 04 p el=7 =AABBCC"},
    {"constructed with header of four octets", "30 82 00 03 02 01 09", "0:1 30 c hl=4 el=7; 4:2 02 p el=3 =09"},
    {"tag number 128", "9F 81 00 01 07", "0:1 9F#0080 p el=5 =07"},
    {"constructed tag number 31 counts its tag octets", "BF 1F 03 02 01 05",
     "0:1 BF#1F c hl=3 el=6; 3:2 02 p el=3 =05"},
    {"indefinite inside definite", "30 07 30 80 02 01 05 00 00",
     "0:1 30 c hl=2 el=9; 2:2 30 c hl=2 el=2 inf; 4:3 02 p el=3 =05"},
    {"nested indefinite: levels follow the nesting", "30 80 31 80 02 01 01 00 00 02 01 02 00 00",
     "0:1 30 c hl=2 el=2 inf; 2:2 31 c hl=2 el=2 inf; 4:3 02 p el=3 =01; 9:2 02 p el=3 =02"},
    {"a marker inside a definite element closes nothing outside it",
     "30 80 30 04 30 80 00 00 02 01 07 00 00 02 01 08",
     "0:1 30 c hl=2 el=2 inf; 2:2 30 c hl=2 el=6; 4:3 30 c hl=2 el=2 inf; 8:2 02 p el=3 =07; "
     "13:1 02 p el=3 =08"},
    {"stray end-of-contents at the top is ignored", "00 00 02 01 01", "2:1 02 p el=3 =01"},
    {"constructed BIT STRING", "23 04 03 02 06 C0", "0:1 23 c hl=2 el=6; 2:2 03 p el=4 =00C0"},
    {"a plain start, then the indefinite form (read again from the start)", "03 02 05 A0 30 80 02 01 05 00 00",
     "0:1 03 p el=4 =00A0; 4:1 30 c hl=2 el=2 inf; 6:2 02 p el=3 =05"},
    {"empty input", "", ""},
};

// Each top-level element becomes a child of root; Describe leaves root itself out.
TEST(Load, ParseBytesBuildsTheTree) {
  for (const auto& c : kTrees) {
    SCOPED_TRACE(c.name);
    const Bytes input = Hex(c.input);
    TElASN1ConstrainedTag root;
    ASSERT_TRUE(root.ParseBytes(input.data(), static_cast<std::int64_t>(input.size())));
    EXPECT_EQ(Describe(root), c.tree);
  }
}

// Loaded from position 0 with a count of 0, which reads through to the end here, as the position
// check after each load confirms.
TEST(Load, ParseStreamBuildsTheSameTree) {
  for (const auto& c : kTrees) {
    SCOPED_TRACE(c.name);
    MemoryStream stream(Hex(c.input));
    TElASN1ConstrainedTag root;
    ASSERT_TRUE(root.ParseStream(stream, 0));
    EXPECT_EQ(Describe(root), c.tree);
    EXPECT_EQ(stream.Position(), stream.Size());
  }
}

// A malformed input, with the exception class name and message that every throwing load path must
// raise.
struct FailureCase {
  const char* name;
  std::string input;
  const char* className;
  const char* message;
};

// Joins copies of hex text; used to build an overlong tag number.
std::string Repeat(const char* hex, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += hex;
  return out;
}

// Nine length octets (89) and the octet FF fail at once. Eight length octets whose value has its
// top bit set, or is all ones, fail as an invalid size. The last row's 115 digits of 81 would pack
// into 101 octets, one more than the 100 accepted, so the tag error comes before the input runs
// out.
const FailureCase kFailures[] = {
    {"indefinite length on a primitive", "04 80 00 00", "EElASN1Error", "Invalid ASN1 sequence"},
    {"nine length octets", "02 89 00 00 00 00 00 00 00 00 01", "EElASN1Error", "Block size too large"},
    {"length octet FF", "02 FF", "EElASN1Error", "Block size too large"},
    {"content cut short", "30 03 02 01", "EElASN1ReadError", "Invalid ASN1 sequence"},
    {"BIT STRING without unused-bits octet", "03 00", "EElASN1ReadError", "Invalid size"},
    {"length above the whole input", "04 05 01 02", "EElASN1ReadError", "Invalid size"},
    {"length above what remains", "04 03 01 02", "EElASN1ReadError", "Invalid ASN1 sequence"},
    {"BIT STRING length checked after its unused-bits octet", "03 06 00 01", "EElASN1ReadError",
     "Invalid size"},
    {"eight length octets, top bit set", "02 88 80 00 00 00 00 00 00 00", "EElASN1ReadError", "Invalid size"},
    {"eight length octets, all ones", "30 88 FF FF FF FF FF FF FF FF", "EElASN1ReadError", "Invalid size"},
    {"single zero octet after the last element", "02 01 05 00", "EElASN1ReadError", "Invalid ASN1 sequence"},
    {"end-of-contents with a nonzero second octet", "00 01", "EElASN1Error", "Invalid ASN1 Sequence"},
    {"children past the end of their parent", "30 02 02 01 05", "EElASN1Error", "Invalid stream data"},
    {"input ends among the children", "30 04 02 01 05", "EElASN1Error", "Unexpected stream end"},
    {"input ends inside a long tag number", "1F 81", "EElASN1ReadError", "Invalid ASN1 sequence"},
    {"input ends inside the length octets", "30 82 01", "EElASN1ReadError", "Invalid ASN1 sequence"},
    {"tag number of 101 packed octets", "1F" + Repeat("81", 115), "EElASN1Error", "Tag size too large"},
};

// Runs one load through `load`, which must raise; returns "<class>: <message>".
template <class Load>
std::string Failure(Load load) {
  // Only EElError and its subclasses are caught, and any other exception escapes the test. If
  // nothing is thrown, "no error" is returned, so the comparison fails with a readable value.
  try {
    load();
  } catch (const EElError& e) {
    return std::string(e.ClassName()) + ": " + e.what();
  }
  return "no error";
}

// Each input goes through four paths: TreeBuilder::LoadBytes and LoadStream called directly,
// ParseBytes, and a bare TElASN1Parser fed by a ReadHandler. ParseBytes must return false, and the
// three throwing paths must raise the same class and message.
TEST(Load, MalformedInputRaisesTheReadersError) {
  for (const auto& c : kFailures) {
    SCOPED_TRACE(c.name);
    const Bytes input = Hex(c.input);
    const auto size = static_cast<std::int64_t>(input.size());
    const std::string expected = std::string(c.className) + ": " + c.message;

    TElASN1ConstrainedTag root;
    EXPECT_EQ(Failure([&] { detail::TreeBuilder::LoadBytes(root, input.data(), size); }), expected);
    TElASN1ConstrainedTag again;
    EXPECT_FALSE(again.ParseBytes(input.data(), size));

    MemoryStream stream(input);
    TElASN1ConstrainedTag fromStream;
    EXPECT_EQ(Failure([&] { detail::TreeBuilder::LoadStream(fromStream, stream, 0); }), expected);

    std::size_t position = 0;
    TElASN1Parser reader;
    // MaxLength gets the input's size, matching the size the other paths are given.
    reader.MaxLength = size;
    // The handler copies at most what is left, lowers count to the octets copied, advances
    // position by that much, and sets count to 0 once the input is used up.
    reader.ReadHandler = [&](TElASN1Parser&, void* destination, std::int64_t& count) {
      count = std::min<std::int64_t>(count, static_cast<std::int64_t>(input.size() - position));
      std::copy_n(input.begin() + static_cast<std::ptrdiff_t>(position), count, static_cast<std::uint8_t*>(destination));
      position += static_cast<std::size_t>(count);
    };
    EXPECT_EQ(Failure([&] { reader.Run(); }), expected);
  }
}

TEST(Load, LongestTagNumberIsAccepted) {
  // 114 base-128 octets pack into 100 octets.
  Bytes input{0x9F};
  input.insert(input.end(), 113, 0x81);
  input.push_back(0x01);
  input.push_back(0x00);
  TElASN1ConstrainedTag root;
  ASSERT_TRUE(root.ParseBytes(input.data(), static_cast<std::int64_t>(input.size())));
  EXPECT_EQ(root.ChildAt(0)->LongTagNumber.size(), 100u);
  // The identifier octet, the 114 tag-number octets and the length octet make 116 in all.
  EXPECT_EQ(root.ChildAt(0)->ElementLength, static_cast<std::int64_t>(input.size()));
}

// The INTEGER loads; then 04 05 asks for five octets when only one remains. The load fails, but
// the child already read is not removed.
TEST(Load, FailedLoadKeepsTheChildrenReadBefore) {
  const Bytes input = Hex("02 01 05 04 05 01");
  TElASN1ConstrainedTag root;
  EXPECT_FALSE(root.ParseBytes(input.data(), static_cast<std::int64_t>(input.size())));
  EXPECT_EQ(Describe(root), "0:1 02 p el=3 =05");
}

// A second load into the same root appends after the first, and offsets start again from 0 for
// each buffer, so both top-level elements show 0:1.
TEST(Load, LoadingAppendsAndOffsetsFollowTheLoadingNode) {
  const Bytes first = Hex("02 01 01");
  const Bytes second = Hex("30 03 02 01 02");
  TElASN1ConstrainedTag root;
  ASSERT_TRUE(root.ParseBytes(first.data(), 3));
  ASSERT_TRUE(root.ParseBytes(second.data(), 5));
  EXPECT_EQ(Describe(root), "0:1 02 p el=3 =01; 0:1 30 c hl=2 el=5; 2:2 02 p el=3 =02");

  // A loaded constructed node loading more: offsets past its own header.
  auto& sequence = static_cast<TElASN1ConstrainedTag&>(*root.ChildAt(1));
  ASSERT_TRUE(sequence.ParseBytes(first.data(), 3));
  // The new child lands at index 1, after the loaded INTEGER. Its offset is the sequence's start
  // plus its header length, 0 + 2 = 2, and its level is one below the sequence.
  EXPECT_EQ(sequence.ChildAt(1)->StartOffset, 2);
  EXPECT_EQ(sequence.ChildAt(1)->Level, 2);
}

// Content is copied out during the load, so overwriting and freeing the input afterwards changes
// nothing in the tree.
TEST(Load, KeepsNoReferenceToTheCallersBuffer) {
  Bytes input = Hex("30 05 04 03 AA BB CC");
  TElASN1ConstrainedTag root;
  ASSERT_TRUE(root.ParseBytes(input.data(), static_cast<std::int64_t>(input.size())));
  input.assign(input.size(), 0xEE);
  input.clear();
  input.shrink_to_fit();
  EXPECT_EQ(Describe(root), "0:1 30 c hl=2 el=7; 2:2 04 p el=5 =AABBCC");
}

// The first buffer leaves 30 80 and 31 80 open, and the second load continues inside the
// innermost. Its first 00 00 closes the 31, the second closes the 30, and the last INTEGER lands
// at the top. Offsets count from 0 of the second buffer: 0:3, then 5:2, then 10:1.
TEST(Load, IndefiniteElementsStayOpenForTheNextLoad) {
  const Bytes first = Hex("30 80 02 01 01 31 80");
  const Bytes second = Hex("02 01 02 00 00 02 01 03 00 00 02 01 04");
  TElASN1ConstrainedTag root;
  ASSERT_TRUE(root.ParseBytes(first.data(), static_cast<std::int64_t>(first.size())));
  ASSERT_EQ(root.OpenIndefinite().size(), 2u);
  ASSERT_TRUE(root.ParseBytes(second.data(), static_cast<std::int64_t>(second.size())));
  EXPECT_TRUE(root.OpenIndefinite().empty());
  EXPECT_EQ(Describe(root),
            "0:1 30 c hl=2 el=2 inf; 2:2 02 p el=3 =01; 5:2 31 c hl=2 el=2 inf; 0:3 02 p el=3 =02; "
            "5:2 02 p el=3 =03; 10:1 02 p el=3 =04");

  // ResetNode drops the children and also empties the list of open elements.
  root.ResetNode();
  EXPECT_EQ(root.ChildCount(), 0);
  EXPECT_TRUE(root.OpenIndefinite().empty());
}

// The first buffer leaves two nested elements open. Freeing one removes it, and any open element
// inside it, from the chain, so the next load goes into the nearest open element still in the
// tree, or to the top when none is left.
TEST(Load, FreeingAnOpenElementEndsItsChain) {
  const Bytes open = Hex("30 80 31 80");
  const Bytes more = Hex("02 01 07");
  struct Case {
    const char* name;
    void (*free)(TElASN1ConstrainedTag& root);
    const char* tree;
  };
  const Case cases[] = {
      {"outer open element deleted", [](TElASN1ConstrainedTag& root) { root.DeleteChild(0); },
       "0:1 02 p el=3 =07"},
      {"inner open element deleted by its parent",
       [](TElASN1ConstrainedTag& root) { static_cast<TElASN1ConstrainedTag*>(root.ChildAt(0))->DeleteChild(0); },
       "0:1 30 c hl=2 el=2 inf; 0:2 02 p el=3 =07"},
      {"children cleared", [](TElASN1ConstrainedTag& root) { root.ClearChildren(); }, "0:1 02 p el=3 =07"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TElASN1ConstrainedTag root;
    ASSERT_TRUE(root.ParseBytes(open.data(), 4));
    c.free(root);
    ASSERT_TRUE(root.ParseBytes(more.data(), 3));
    EXPECT_EQ(Describe(root), c.tree);
  }
}

TEST(Load, DepthLimit) {
  struct Case {
    const char* name;
    Bytes input;
    bool loads;
  };
  Bytes indefinite1001;
  // 1002 headers 30 80 and no end: one top SEQUENCE plus 1001 levels inside it.
  for (int i = 0; i < 1002; ++i) indefinite1001.insert(indefinite1001.end(), {0x30, 0x80});
  Bytes indefinite1000;
  // 1001 headers and 1001 closing pairs: the top SEQUENCE plus 1000 levels inside it, all closed.
  for (int i = 0; i < 1001; ++i) indefinite1000.insert(indefinite1000.end(), {0x30, 0x80});
  for (int i = 0; i < 1001; ++i) indefinite1000.insert(indefinite1000.end(), {0x00, 0x00});
  // At most 1000 levels are allowed inside a top-level element. One more fails on every path, in
  // both length forms.
  const Case cases[] = {
      {"1000 levels inside a top-level SEQUENCE", NestedSequences(1000), true},
      {"1001 levels", NestedSequences(1001), false},
      {"1000 indefinite levels", indefinite1000, true},
      {"1001 indefinite levels", indefinite1001, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto size = static_cast<std::int64_t>(c.input.size());
    TElASN1ConstrainedTag root;
    EXPECT_EQ(root.ParseBytes(c.input.data(), size), c.loads);
    MemoryStream stream(c.input);
    TElASN1ConstrainedTag fromStream;
    EXPECT_EQ(fromStream.ParseStream(stream, 0), c.loads);
    if (!c.loads) {
      TElASN1ConstrainedTag again;
      EXPECT_EQ(Failure([&] { detail::TreeBuilder::LoadBytes(again, c.input.data(), size); }),
                "EElASN1Error: Maximal ASN.1 tag depth exceeded");
    }
  }
  // The deepest node of the 1000-level tree.
  const Bytes deep = NestedSequences(1000);
  TElASN1ConstrainedTag root;
  ASSERT_TRUE(root.ParseBytes(deep.data(), static_cast<std::int64_t>(deep.size())));
  // Following the first child down reaches the innermost empty SEQUENCE, at level 1001: 1 for the
  // top SEQUENCE plus 1000 nested levels.
  const TElASN1ConstrainedTag* node = &root;
  while (node->ChildCount() > 0) node = static_cast<const TElASN1ConstrainedTag*>(node->ChildAt(0));
  EXPECT_EQ(node->Level, 1001);
  Bytes encoded(deep.size());
  std::int64_t size = static_cast<std::int64_t>(encoded.size());
  // The buffer is exactly the input's size, so encoding must reproduce a tree this deep octet for
  // octet.
  ASSERT_TRUE(root.ChildAt(0)->EncodeToBytes(encoded.data(), size));
  EXPECT_TRUE(encoded == deep);
}

TEST(Load, LargeInputsRoundTrip) {
  struct Case {
    const char* name;
    Bytes input;
    int children;
  };
  // One OCTET STRING of 3 MiB; one SEQUENCE of 100000 INTEGERs.
  Bytes big = Hex("04 83 30 00 00");
  // The length octets 83 30 00 00 give 0x300000 octets, 3 MiB of 5A.
  big.resize(big.size() + 0x300000, 0x5A);
  // 93 E0 with the 04 before it gives 0x0493E0, which is 300000: 100000 INTEGERs of three octets
  // each.
  Bytes many = Hex("30 83 04 93 E0");
  for (int i = 0; i < 100000; ++i) many.insert(many.end(), {0x02, 0x01, static_cast<std::uint8_t>(i)});
  const Case cases[] = {{"large content", big, 0}, {"many nodes", many, 100000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TElASN1ConstrainedTag root;
    ASSERT_TRUE(root.ParseBytes(c.input.data(), static_cast<std::int64_t>(c.input.size())));
    const TElASN1CustomTag& top = *root.ChildAt(0);
    // Only the SEQUENCE case has children to count; the OCTET STRING is primitive.
    if (top.IsConstructedNode()) {
      EXPECT_EQ(static_cast<const TElASN1ConstrainedTag&>(top).ChildCount(), c.children);
    }
    Bytes out(c.input.size());
    std::int64_t size = static_cast<std::int64_t>(out.size());
    ASSERT_TRUE(top.EncodeToBytes(out.data(), size));
    EXPECT_TRUE(out == c.input);
  }
}

TEST(Load, LoadsIntoLoadedNodesAndAcrossThreads) {
  const Bytes input = Hex("30 06 30 04 02 02 01 02");
  const Bytes more = Hex("05 00");
  auto root = std::make_unique<TElASN1ConstrainedTag>();
  // Built on another thread, loaded into again and freed on this one.
  std::thread([&] { ASSERT_TRUE(root->ParseBytes(input.data(), 8)); }).join();
  auto& inner = static_cast<TElASN1ConstrainedTag&>(
      *static_cast<TElASN1ConstrainedTag*>(root->ChildAt(0))->ChildAt(0));
  // The new child's offset is the inner node's start plus its header length, 2 + 2 = 4, and its
  // level 3 is one below the inner node. It follows the INTEGER already there.
  ASSERT_TRUE(inner.ParseBytes(more.data(), 2));
  EXPECT_EQ(Describe(*root), "0:1 30 c hl=2 el=8; 2:2 30 c hl=2 el=6; 4:3 02 p el=4 =0102; 4:3 05 p el=2 =");
  // After clearing, the root loads afresh at offset 0, level 1.
  root->ClearChildren();
  ASSERT_TRUE(root->ParseBytes(more.data(), 2));
  EXPECT_EQ(Describe(*root), "0:1 05 p el=2 =");
  // Resetting the pointer frees the root together with every node that both loads made.
  root.reset();
}

// Nodes that a load made are freed with the tree, together with whatever
// they were given afterwards (the sanitizer build reports any leak).
TEST(Load, LoadedNodesKeepWhatTheyAreGivenAfterwards) {
  const Bytes input = Hex("30 08 02 01 05 30 03 04 01 AA");
  // 40 octets of FF print as 80 hex digits after the #.
  const std::string longTag = "#" + std::string(80, 'F');
  struct Case {
    const char* name;
    void (*change)(TElASN1ConstrainedTag& sequence);
    std::string tree;
  };
  const Case cases[] = {
      {"content set on a primitive node",
       [](TElASN1ConstrainedTag& sequence) {
         // The stored lengths are not updated by the change: the INTEGER keeps el=3 and the
         // SEQUENCE keeps el=10 even though the content grew.
         static_cast<TElASN1SimpleTag&>(*sequence.ChildAt(0)).SetContent(Hex("01 02 03"));
       },
       "0:1 30 c hl=2 el=10; 2:2 02 p el=3 =010203; 5:2 30 c hl=2 el=5; 7:3 04 p el=3 =AA"},
      {"content set, then the node deleted",
       [](TElASN1ConstrainedTag& sequence) {
         static_cast<TElASN1SimpleTag&>(*sequence.ChildAt(0)).SetContent(Hex("01 02 03"));
         sequence.DeleteChild(0);
       },
       "0:1 30 c hl=2 el=10; 5:2 30 c hl=2 el=5; 7:3 04 p el=3 =AA"},
      {"long tag number set",
       [](TElASN1ConstrainedTag& sequence) { sequence.ChildAt(1)->LongTagNumber = Bytes(40, 0xFF); },
       "0:1 30 c hl=2 el=10; 2:2 02 p el=3 =05; 5:2 30" + longTag + " c hl=2 el=5; 7:3 04 p el=3 =AA"},
      {"children appended beyond the room a load left",
       [](TElASN1ConstrainedTag& sequence) {
         // Appended nodes are blank: offset 0, level 0, identifier 00, and no content or children.
         sequence.AppendChild(true);
         sequence.AppendChild(false);
         sequence.AppendChild(true);
         // Index 2 is the first node appended, a constructed one, which leaves the primitive node
         // and then the second constructed node.
         sequence.DeleteChild(2);
       },
       "0:1 30 c hl=2 el=10; 2:2 02 p el=3 =05; 5:2 30 c hl=2 el=5; 7:3 04 p el=3 =AA; 0:0 00 p el=0 =; "
       "0:0 00 c hl=0 el=0"},
      {"children cleared, then appended",
       [](TElASN1ConstrainedTag& sequence) {
         auto& inner = static_cast<TElASN1ConstrainedTag&>(*sequence.ChildAt(1));
         // The inner SEQUENCE loses its OCTET STRING, then gets one blank primitive child.
         inner.ClearChildren();
         inner.AppendChild(false);
       },
       "0:1 30 c hl=2 el=10; 2:2 02 p el=3 =05; 5:2 30 c hl=2 el=5; 0:0 00 p el=0 ="},
      {"loaded into, leaving an element open",
       [](TElASN1ConstrainedTag& sequence) {
         const Bytes open = Hex("30 80 05 00");
         auto& inner = static_cast<TElASN1ConstrainedTag&>(*sequence.ChildAt(1));
         // Loading into the inner SEQUENCE starts at 5 + 2 = 7, so the new 30 80 sits at 7:3 and
         // its NULL at 9:4. With no end-of-contents given, the element stays open.
         EXPECT_TRUE(inner.ParseBytes(open.data(), static_cast<std::int64_t>(open.size())));
         EXPECT_EQ(inner.OpenIndefinite().size(), 1u);
       },
       "0:1 30 c hl=2 el=10; 2:2 02 p el=3 =05; 5:2 30 c hl=2 el=5; 7:3 04 p el=3 =AA; 7:3 30 c hl=2 el=2 inf; "
       "9:4 05 p el=2 ="},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto root = std::make_unique<TElASN1ConstrainedTag>();
    ASSERT_TRUE(root->ParseBytes(input.data(), static_cast<std::int64_t>(input.size())));
    c.change(static_cast<TElASN1ConstrainedTag&>(*root->ChildAt(0)));
    EXPECT_EQ(Describe(*root), c.tree);
    // Freeing the root must release whatever the change added, as well as the loaded nodes still
    // in the tree.
    root.reset();
  }
}

TEST(Load, StreamOffsetsAreStreamPositions) {
  MemoryStream stream(Hex("FF FF 30 06 02 01 05 02 01 07 EE"));
  // With two FF octets skipped, offsets follow the stream position, so the SEQUENCE starts at 2.
  // The count of 8 stops before the trailing EE, leaving the position at 10.
  stream.Seek(2, SeekOrigin::Begin);
  TElASN1ConstrainedTag root;
  ASSERT_TRUE(root.ParseStream(stream, 8));
  EXPECT_EQ(Describe(root), "2:1 30 c hl=2 el=8; 4:2 02 p el=3 =05; 7:2 02 p el=3 =07");
  EXPECT_EQ(stream.Position(), 10);
}

TEST(Load, StreamLeavesLargeContentsInTheStream) {
  // OCTET STRING of 6 octets, INTEGER of 6, BIT STRING of 1 + 6
  MemoryStream stream(Hex("30 19 04 06 01 02 03 04 05 06 02 06 01 02 03 04 05 06 03 07 00 01 02 03 04 05 06"));
  TElASN1ConstrainedTag root;
  // The OCTET STRING's 6 octets are above the threshold of 4 and stay in the stream as a window
  // (offset 4, size 6). The INTEGER and the BIT STRING, just as large, are still read into memory.
  root.LargeContentThreshold = 4;
  ASSERT_TRUE(root.ParseStream(stream, 0));
  const auto& sequence = static_cast<const TElASN1ConstrainedTag&>(*root.ChildAt(0));
  // The threshold carries over to the constructed node the load made.
  EXPECT_EQ(sequence.LargeContentThreshold, 4);
  const auto& octets = static_cast<const TElASN1SimpleTag&>(*sequence.ChildAt(0));
  EXPECT_EQ(octets.DataSource.GetKind(), TElASN1DataSource::Kind::StreamWindow);
  EXPECT_EQ(octets.DataSource.WindowOffset(), 4);
  EXPECT_EQ(octets.DataSource.Size(), 6);
  for (int i = 1; i < 3; ++i) {
    const auto& inMemory = static_cast<const TElASN1SimpleTag&>(*sequence.ChildAt(i));
    EXPECT_EQ(inMemory.DataSource.GetKind(), TElASN1DataSource::Kind::Memory);
  }
  EXPECT_EQ(Describe(root),
            "0:1 30 c hl=2 el=27; 2:2 04 p el=8 =010203040506; 10:2 02 p el=8 =010203040506; "
            "18:2 03 p el=9 =00010203040506");
  std::int64_t size = 27;
  Bytes encoded(27);
  // Encoding reads the window back from the stream, so the octets match the stream's own.
  ASSERT_TRUE(sequence.EncodeToBytes(encoded.data(), size));
  EXPECT_EQ(encoded, stream.Data());
}

TEST(Load, StreamContentReachingPastTheWindowFails) {
  MemoryStream stream(Hex("04 06 01 02 03 04 05"));
  TElASN1ConstrainedTag root;
  // With the threshold at 2, the 6-octet content would be left in the stream, but only 5 octets
  // follow the header, so the load raises instead of keeping a window past the stream's end.
  root.LargeContentThreshold = 2;
  EXPECT_EQ(Failure([&] { detail::TreeBuilder::LoadStream(root, stream, 0); }),
            "EElASN1ReadError: Invalid ASN1 sequence");
}

}  // namespace
}  // namespace kwz::asn1
