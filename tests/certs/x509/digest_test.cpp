// MD5 and SHA-1 against the published test vectors (RFC 1321 appendix A.5,
// FIPS 180 examples), and lengths around the padding boundary.

#include <gtest/gtest.h>

#include <string>

#include "certs/x509/md5.h"
#include "certs/x509/sha1.h"
#include "tests/certs/x509/x509_test_util.h"

namespace kwz::x509 {
namespace {

using testing::Bytes;
using testing::Text;
using testing::ToHex;

// Each message's text octets are hashed, and the hex from ToHex is compared with the uppercase
// expected digest.
TEST(Digests, Md5Rfc1321) {
  const struct {
    std::string message;
    const char* digest;
  } cases[] = {
      {"", "D41D8CD98F00B204E9800998ECF8427E"},
      {"a", "0CC175B9C0F1B6A831C399E269772661"},
      {"abc", "900150983CD24FB0D6963F7D28E17F72"},
      {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
      {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "D174AB98D277D9F5A5611C2C9F419D9F"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57EDF4A22BE3C955AC49DA2E2107B67A"},
  };
  // SCOPED_TRACE names the message, so a failure shows which input was hashed.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(ToHex(Md5(Text(c.message))), c.digest);
  }
}

// The million-'a' row spans many blocks, which exercises chaining the state across blocks rather
// than just one-block padding.
TEST(Digests, Sha1Fips180) {
  const struct {
    std::string message;
    const char* digest;
  } cases[] = {
      {"abc", "A9993E364706816ABA3E25717850C26C9CD0D89D"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983E441C3BD26EBAAE4AA1F95129E5E54670F1"},
      {std::string(1000000, 'a'), "34AA973CD4C4DAA4F61EEB2BDBAD27316534016F"},
      {"", "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709"},
  };
  for (const auto& c : cases) {
    // The trace is cut to 60 characters so the million-octet message does not flood the failure
    // output.
    SCOPED_TRACE(c.message.substr(0, 60));
    EXPECT_EQ(ToHex(Sha1(Text(c.message))), c.digest);
  }
}

// 55, 56 and 64 octets: the length field fits the last block, needs a block
// of its own, or follows a whole block.
TEST(Digests, PaddingBoundaries) {
  // Both digests use 64-octet blocks with an 8-octet length. At 55 octets, the 0x80 octet and the
  // length fill one block exactly (55 + 1 + 8 = 64); 56 needs 65 octets and spills into a second
  // block; 64 fills a block, so the padding sits wholly in the next one.
  const struct {
    std::size_t length;
    const char* md5;
    const char* sha1;
  } cases[] = {
      {55, "EF1772B6DFF9A122358552954AD0DF65", "C1C8BBDC22796E28C0E15163D20899B65621D65A"},
      {56, "3B0C8AC703F828B04C6C197006D17218", "C2DB330F6083854C99D4B5BFB6E8F29F201BE699"},
      {64, "014842D480B571495A4A0363793F7367", "0098BA824B5C16427BD7A1122A5A442A25EC644D"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    // The message is that many 'a' octets, and the same message feeds both digests.
    const Bytes message(c.length, 'a');
    EXPECT_EQ(ToHex(Md5(message)), c.md5);
    EXPECT_EQ(ToHex(Sha1(message)), c.sha1);
  }
}

}  // namespace
}  // namespace kwz::x509
