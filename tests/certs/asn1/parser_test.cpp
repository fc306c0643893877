// The event-driven element reader.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "certs/asn1/asn1_error.h"
#include "certs/asn1/parser.h"
#include "tests/certs/asn1/asn1_test_util.h"

namespace kwz::asn1 {
namespace {

using testing::Hex;
using testing::NestedSequences;
using testing::ToHex;

// A reader over octets in memory that writes every event as a line.
struct Recorder {
  // MaxLength caps the content length the reader accepts; the whole input's size is enough for any
  // element within it.
  explicit Recorder(Bytes octets) : input(std::move(octets)) {
    reader.MaxLength = static_cast<std::int64_t>(input.size());
    // The handler copies at most what is left of the input and writes back the count it copied, so
    // at the end of the input the count drops to 0.
    reader.ReadHandler = [this](TElASN1Parser&, void* destination, std::int64_t& count) {
      count = std::min<std::int64_t>(count, static_cast<std::int64_t>(input.size() - position));
      std::copy_n(input.begin() + static_cast<std::ptrdiff_t>(position), count,
                  static_cast<std::uint8_t*>(destination));
      position += static_cast<std::size_t>(count);
    };
    // A header becomes H, the identifier in hex, i when the length is indefinite, then the header
    // and content lengths: 30 05 gives H30/2/5.
    reader.HeaderHandler = [this](TElASN1Parser&, std::uint8_t identifier, bool indefinite,
                                  std::int32_t headerLength, std::int64_t contentLength) {
      Add({"H", ToHex(ByteView(&identifier, 1)), indefinite ? "i" : "", "/", std::to_string(headerLength), "/",
           std::to_string(contentLength), " "});
    };
    // An event with no tag octets closes a constructed element and is written as End.
    reader.ElementHandler = [this](TElASN1Parser&, std::uint8_t tagClass, bool constructed,
                                   const std::uint8_t* tag, int tagCount, std::int64_t length,
                                   const std::uint8_t* content, std::uint8_t unusedBits, bool& keep) {
      if (tagCount == 0) {
        events += "End ";
        return;
      }
      // An element becomes E, its class, c or p, its tag-number octets in hex and its length;
      // contents and a nonzero count of unused bits follow when given.
      Add({"E", std::to_string(tagClass), constructed ? "c" : "p", ToHex(ByteView(tag, static_cast<std::size_t>(tagCount))),
           "/", std::to_string(length)});
      if (content != nullptr) Add({"=", ToHex(ByteView(content, static_cast<std::size_t>(length)))});
      if (unusedBits != 0) Add({"u", std::to_string(unusedBits)});
      events += " ";
      // Clearing keep on a constructed element changes which of its children are reported, as the
      // silencing cases show.
      if (constructed && silenceChildren) keep = false;
    };
  }

  // Appends the pieces (chains of std::string + trip a false -Wrestrict of
  // GCC 12 at -O3).
  void Add(std::initializer_list<std::string> pieces) {
    for (const auto& piece : pieces) events += piece;
  }

  Bytes input;
  std::size_t position = 0;
  TElASN1Parser reader;
  std::string events;
  bool silenceChildren = false;
};

// INTEGER 02 02 01 00 is handed over reversed as 0001; in BIT STRING 03 02 06 C0 the first content
// octet 06 becomes the unused bits, leaving the one octet C0.
TEST(Parser, ReportsEachElement) {
  struct Case {
    const char* name;
    const char* input;
    bool silence;
    bool endOfContents;
    const char* events;
  };
  // The long tag 9F 81 00 carries 1 * 128 + 0 = 128 in base-128 octets, packed as 0080; its header
  // is 3 identifier octets plus 1 length octet, 4 in all.
  const Case cases[] = {
      {"INTEGER octets come last first", "02 02 01 00", false, false, "H02/2/2 E0p02/2=0001 "},
      {"BIT STRING hands over its unused bits", "03 02 06 C0", false, false, "H03/2/1 E0p03/1=C0u6 "},
      {"SEQUENCE ends with an event without tag", "30 05 04 00 01 01 FF", false, false,
       "H30/2/5 E0c10/5 H04/2/0 E0p04/0 H01/2/1 E0p01/1=FF End "},
      {"a cleared flag silences the children", "30 03 02 01 05 02 01 06", true, false,
       "H30/2/3 E0c10/3 H02/2/1 H02/2/1 E0p02/1=06 "},
      {"indefinite: children follow at the same level", "A1 80 02 01 05 00 00", false, true,
       "H" "A1i/2/0 E2c01/0 H02/2/1 E0p02/1=05 E4p00/0 "},
      {"end-of-contents reported while silenced", "30 04 30 80 00 00", true, true,
       "H30/2/4 E0c10/4 H30i/2/0 E4p00/0 "},
      {"end-of-contents not reported when not asked", "30 80 00 00", false, false, "H30i/2/0 E0c10/0 "},
      {"long tag number packed big-endian", "9F 81 00 00", false, false, "H9F/4/0 E2p0080/0 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder r(Hex(c.input));
    r.silenceChildren = c.silence;
    // Under an indefinite header such as A1 80 the children follow at the same level, and the
    // closing 00 00 appears as E4p00/0 only when this flag is set.
    r.reader.ReportEndOfContents = c.endOfContents;
    r.reader.Run();
    EXPECT_EQ(r.events, c.events);
  }
}

// The first call reads the whole SEQUENCE, 2 header octets plus 6 content octets, children
// included; 00 00 then counts as a 2-octet element.
TEST(Parser, ReadElementReturnsLengths) {
  Recorder r(Hex("30 06 02 01 05 02 01 07 00 00 30 80"));
  EXPECT_EQ(r.reader.ReadElement(true), 8);
  EXPECT_EQ(r.reader.ReadElement(true), 2);
  EXPECT_EQ(r.reader.ReadElement(true), 2) << "an indefinite element returns after its header";
  // Once the input is used up, ReadElement returns -1.
  EXPECT_EQ(r.reader.ReadElement(true), -1);
}

// With no ReadHandler the reader gets no octets, which it treats as an empty input.
TEST(Parser, WithoutHandlersTheInputIsEmpty) {
  TElASN1Parser reader;
  EXPECT_EQ(reader.ReadElement(true), -1);
}

TEST(Parser, MaxLengthZeroPassesOnlyEmptyContents) {
  Recorder r(Hex("05 00 02 01 05"));
  r.reader.MaxLength = 0;
  // 05 00 has empty contents and passes; the INTEGER's one content octet is over MaxLength 0 and
  // throws.
  EXPECT_EQ(r.reader.ReadElement(true), 2);
  try {
    r.reader.ReadElement(true);
    FAIL();
  } catch (const EElASN1ReadError& e) {
    EXPECT_STREQ(e.what(), "Invalid size");
  }
}

// Contents longer than LargeContentThreshold go to SkipHandler, which must move past them itself
// and leave count unchanged; a changed count throws right after the OCTET STRING's header.
TEST(Parser, LargeContentsGoToTheSkipHandler) {
  struct Case {
    const char* name;
    std::int64_t change;  // what the skip handler does to the count
    const char* events;
  };
  // With threshold 2 the three-octet OCTET STRING is skipped, while the INTEGER of the same length
  // is still read and reversed as 030201.
  const Case cases[] = {
      {"skipped OCTET STRING, INTEGER read", 0, "H30/2/10 E0c10/10 H04/2/3 E0p04/3 H02/2/3 E0p02/3=030201 End "},
      {"a changed count is an error", -1, "H30/2/10 E0c10/10 H04/2/3 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder r(Hex("30 0A 04 03 AA BB CC 02 03 01 02 03"));
    r.reader.LargeContentThreshold = 2;
    r.reader.SkipHandler = [&](TElASN1Parser&, std::int64_t& count) {
      r.position += static_cast<std::size_t>(count);
      count += c.change;
    };
    if (c.change == 0) {
      // 2 header octets plus the 10 content octets give 12.
      EXPECT_EQ(r.reader.ReadElement(true), 12);
    } else {
      EXPECT_THROW(r.reader.ReadElement(true), EElASN1ReadError);
    }
    EXPECT_EQ(r.events, c.events);
  }
}

TEST(Parser, DepthLimit) {
  const struct {
    int nested;
    bool reads;
  } cases[] = {{1000, true}, {1001, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nested);
    Recorder r(NestedSequences(c.nested));
    // Only the ReadHandler stays, so nothing is recorded while nesting.
    r.reader.ElementHandler = nullptr;
    r.reader.HeaderHandler = nullptr;
    // By the cases, 1000 levels read and 1001 throw EElASN1Error.
    if (c.reads) {
      EXPECT_NO_THROW(r.reader.Run());
    } else {
      try {
        r.reader.Run();
        FAIL() << "read too deep";
      } catch (const EElASN1Error& e) {
        EXPECT_STREQ(e.what(), "Maximal ASN.1 tag depth exceeded");
      }
    }
    EXPECT_EQ(r.reader.Depth, 0) << "the depth is restored when an error passes";
  }
}

}  // namespace
}  // namespace kwz::asn1
