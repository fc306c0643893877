// The element builders and the INTEGER helpers.

#include <gtest/gtest.h>

#include "certs/asn1/der_builders.h"
#include "certs/asn1/integer.h"
#include "tests/certs/asn1/asn1_test_util.h"

namespace kwz::asn1 {
namespace {

using testing::Hex;

TEST(Builders, DerLength) {
  // Each length against its DER length octets. Below 128 a single octet is used; otherwise 0x80
  // plus the count of big-endian octets that follow. For example, 256 needs the two octets 01 00,
  // so it becomes 82 01 00.
  const struct {
    std::uint64_t length;
    const char* octets;
  } cases[] = {{0, "00"},          {127, "7F"},          {128, "81 80"},          {255, "81 FF"},
               {256, "82 01 00"},  {65535, "82 FF FF"},  {65536, "83 01 00 00"},  {0x01000000, "84 01 00 00 00"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    EXPECT_EQ(DerLength(c.length), Hex(c.octets));
  }
}

TEST(Builders, Elements) {
  // The INTEGER rows show leading zero octets dropped and a single 00 put back when the first
  // remaining octet has its top bit set (00 00 81 -> 00 81). Both an all-zero input and an empty
  // one encode zero as one 00 octet. A value of 2^32 - 1 therefore takes five content octets.
  const struct {
    const char* name;
    Bytes built;
    const char* octets;
  } cases[] = {
      {"INTEGER from bytes, zeros removed", DerIntegerFromBytes(Hex("00 00 81"), 0x02), "02 02 00 81"},
      {"INTEGER from bytes, all zero", DerIntegerFromBytes(Hex("00 00"), 0x02), "02 01 00"},
      {"INTEGER from no bytes", DerIntegerFromBytes({}, 0x02), "02 01 00"},
      {"INTEGER from bytes, positive", DerIntegerFromBytes(Hex("00 7F FF"), 0x02), "02 02 7F FF"},
      {"INTEGER from 0", DerIntegerFromUInt32(0, 0x02), "02 01 00"},
      {"INTEGER from 128", DerIntegerFromUInt32(128, 0x02), "02 02 00 80"},
      {"INTEGER from 2^32 - 1", DerIntegerFromUInt32(0xFFFFFFFF, 0x02), "02 05 00 FF FF FF FF"},
      {"OID", DerOid(Hex("55 04 03")), "06 03 55 04 03"},
      {"PrintableString", DerPrintableString("ES"), "13 02 45 53"},
      {"UTF8String", DerUtf8String("\xC3\x91"), "0C 02 C3 91"},
      {"IA5String", DerIa5String("a@b"), "16 03 61 40 62"},
      {"NULL", DerNull(), "05 00"},
      {"OCTET STRING", DerOctetString(Hex("AA")), "04 01 AA"},
      {"BOOLEAN true", DerBoolean(true), "01 01 FF"},
      {"BOOLEAN false", DerBoolean(false), "01 01 00"},
      {"SEQUENCE in list order", DerSequence({DerNull(), DerBoolean(true)}), "30 05 05 00 01 01 FF"},
      {"empty SET", DerSet({}), "31 00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.built, Hex(c.octets));
  }
  // The length 70000 is 0x011170, so it takes three length octets: the header is 04 83 01 11 70,
  // and the total is 5 + 70000 octets.
  const Bytes big = DerOctetString(Bytes(70000, 0x11));
  EXPECT_EQ(Bytes(big.begin(), big.begin() + 5), Hex("04 83 01 11 70"));
  EXPECT_EQ(big.size(), 70005u);
}

TEST(Integers, SetInt32) {
  // SetInt32 writes the value's 32 bits as unsigned. A negative value comes out as its
  // two's-complement bits with a 00 in front (-1 -> 00 FF FF FF FF), and GetInt32 reads back the
  // same bits as std::uint32_t.
  const struct {
    std::int32_t value;
    const char* content;
  } cases[] = {{0, "00"}, {5, "05"}, {127, "7F"}, {128, "00 80"}, {256, "01 00"}, {1 << 24, "01 00 00 00"},
               {-1, "00 FF FF FF FF"}, {INT32_MIN, "00 80 00 00 00"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    TElASN1SimpleTag node;
    SetInt32(node, c.value);
    EXPECT_EQ(node.Identifier, 0x02);
    EXPECT_EQ(node.GetContent(), Hex(c.content));
    EXPECT_EQ(GetInt32(node), static_cast<std::uint32_t>(c.value)) << "reads back";
  }
}

TEST(Integers, SetIntegerBytes) {
  // SetIntegerBytes only adds a 00 in front when the first octet's top bit is set. Unlike
  // DerIntegerFromBytes, it keeps leading zeros (00 00 01 stays as it is) and leaves empty input
  // empty.
  const struct {
    const char* octets;
    const char* content;
  } cases[] = {{"", ""}, {"7F", "7F"}, {"80", "00 80"}, {"00 00 01", "00 00 01"}, {"FF 01", "00 FF 01"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.octets);
    TElASN1SimpleTag node;
    SetIntegerBytes(node, Hex(c.octets));
    EXPECT_EQ(node.Identifier, 0x02);
    EXPECT_EQ(node.GetContent(), Hex(c.content));
  }
}

TEST(Integers, GetInt32) {
  // Content is read as a big-endian unsigned number. FF alone reads as 255, not -1, and with more
  // than four octets only the low 32 bits are kept (02 00 00 00 04 -> 4).
  const struct {
    const char* content;
    std::uint32_t value;
  } cases[] = {{"", 0},
               {"01 00", 256},
               {"00 FF FF FF FF", 0xFFFFFFFF},
               {"7F FF FF FF", 0x7FFFFFFF},
               {"FF", 0xFF},
               {"02 00 00 00 04", 4}};  // beyond 32 bits: the value modulo 2^32
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    TElASN1SimpleTag node;
    node.SetContent(Hex(c.content));
    EXPECT_EQ(GetInt32(node), c.value);
  }
}

}  // namespace
}  // namespace kwz::asn1
