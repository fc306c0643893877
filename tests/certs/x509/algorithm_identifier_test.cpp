// AlgorithmIdentifiers: which class each OID gets, each class's parameter
// rule, and what the parameters objects built from them carry.

#include <gtest/gtest.h>

#include <string>

#include "certs/x509/algorithm_identifier.h"
#include "certs/x509/dsa_dh_algorithm_identifiers.h"
#include "certs/x509/ec_algorithm_identifiers.h"
#include "certs/x509/rsa_algorithm_identifiers.h"
#include "certs/x509/x509_error.h"
#include "tests/certs/x509/x509_test_util.h"

namespace kwz::x509 {
namespace {

using namespace testing;

// The OID constants hold only the content octets; DerOid adds the tag and length, so Id can build
// full AlgorithmIdentifier SEQUENCEs from them.
const Bytes kPss = Hex("2A 86 48 86 F7 0D 01 01 0A");
const Bytes kOaep = Hex("2A 86 48 86 F7 0D 01 01 07");
const Bytes kMgf1 = Hex("2A 86 48 86 F7 0D 01 01 08");
const Bytes kPSpecified = Hex("2A 86 48 86 F7 0D 01 01 09");
const Bytes kSha256 = Hex("60 86 48 01 65 03 04 02 01");
const Bytes kDsa = Hex("2A 86 48 CE 38 04 01");
const Bytes kDsaWithSha1 = Hex("2A 86 48 CE 38 04 03");
const Bytes kDh = Hex("2A 86 48 CE 3E 02 01");
const Bytes kEcPublicKey = Hex("2A 86 48 CE 3D 02 01");
const Bytes kEcdsaWithSha256 = Hex("2A 86 48 CE 3D 04 03 02");
const Bytes kEcdsaSpecified = Hex("2A 86 48 CE 3D 04 03");
const Bytes kPrime256 = Hex("2A 86 48 CE 3D 03 01 07");
const Bytes kInt = Hex("02 01 05");

// With one argument the SEQUENCE holds only the OID, so the parameters are absent. The table
// treats this apart from an explicit NULL: for example, sha256WithRSA fails without parameters,
// while rsaEncryption passes with a NULL.
Bytes Id(const Bytes& oid) { return DerSequence({DerOid(oid)}); }
Bytes Id(const Bytes& oid, const Bytes& parameters) { return DerSequence({DerOid(oid), parameters}); }
// Ctx ORs n into 0xA0 to give a constructed context tag: Ctx(2, x) wraps x under identifier 0xA2,
// and Ctx(4, ...) gives the 0xA4 used by the "field [4]" case.
Bytes Ctx(std::uint8_t n, const Bytes& inner) { return DerElement(static_cast<std::uint8_t>(0xA0 | n), inner); }
// Sha256Id carries an explicit NULL. The "hash without NULL" and ECDSA cases use Id(kSha256) to
// test the absent form instead.
Bytes Sha256Id() { return Id(kSha256, DerNull()); }
// Mgf1 puts a hash AlgorithmIdentifier inside the MGF1 identifier as its parameters, the shape the
// PSS and OAEP [1] fields take.
Bytes Mgf1(const Bytes& hash) { return Id(kMgf1, hash); }

// "<class> <kind code>" of the identifier read from der, or the error.
std::string Read(const Bytes& der) {
  // root acts as a container: the parsed SEQUENCE becomes its child 0. A parse failure returns a
  // string that no case expects, so it shows up as a mismatch rather than a crash.
  asn1::TElASN1ConstrainedTag root;
  if (!root.ParseBytes(der.data(), static_cast<std::int64_t>(der.size()))) return "does not parse";
  try {
    // The cast assumes child 0 is constructed. Every case's input is a SEQUENCE, so this holds for
    // the table below.
    const auto identifier = TElAlgorithmIdentifier::Read(static_cast<const asn1::TElASN1ConstrainedTag&>(*root.ChildAt(0)));
    // BuildParameters runs too, so a case passes only if reading and building both succeed. Its
    // KindCode is appended to the class name, e.g. "TElRSAPSSAlgorithmIdentifier 11".
    return Cat(identifier->ClassName(), " ", std::to_string(identifier->BuildParameters()->KindCode()));
  } catch (const EElAlgorithmIdentifierError& e) {
    return e.what();
  }
}

TEST(AlgorithmIdentifier, ClassesAndParameterRules) {
  // The four messages separate the error kinds: a malformed or unknown identifier, parameters the
  // class does not accept, and options it recognises but does not support.
  const char* kInvalid = "Invalid algorithm identifier";
  const char* kUnknown = "Unknown algorithm identifier";
  const char* kBadParameters = "Invalid algorithm identifier parameters";
  const char* kUnsupported = "Unsupported algorithm parameters";
  // Three INTEGERs of value 5 serve as DSA p, q, g and as DH p, g, q; only their count and type
  // matter for which class and rule apply.
  const Bytes kDssParms = DerSequence({kInt, kInt, kInt});
  // Each row gives the encoded identifier and either "<class> <kind code>" or the error text that
  // Read returns.
  const struct {
    const char* name;
    Bytes der;
    const char* expected;
  } cases[] = {
      {"no OID first", DerSequence({DerNull(), DerOid(kRsaEncryption)}), kInvalid},
      {"three children", DerSequence({DerOid(kRsaEncryption), DerNull(), DerNull()}), kInvalid},
      {"empty", DerSequence({}), kInvalid},
      {"unknown OID", Id(Hex("2A 03 04"), DerNull()), kUnknown},
      {"rsaEncryption", Id(kRsaEncryption, DerNull()), "TElRSAAlgorithmIdentifier 0"},
      {"sha256WithRSA, INTEGER parameters", Id(kSha256WithRsa, kInt), "TElRSAAlgorithmIdentifier 0"},
      {"sha256WithRSA without parameters", Id(kSha256WithRsa), kBadParameters},
      {"sha256WithRSA with an OID", Id(kSha256WithRsa, DerOid(kSha256)), kBadParameters},
      {"sha1WithRSA (OIW)", Id(Hex("2B 0E 03 02 1D"), DerNull()), "TElRSAAlgorithmIdentifier 0"},
      {"RIPEMD-160 with RSA", Id(Hex("2B 24 03 03 01 02"), DerNull()), "TElRSAAlgorithmIdentifier 0"},
      {"X.500 RSA", Id(Hex("55 08 01 01"), DerNull()), "TElRSAAlgorithmIdentifier 0"},
      {"PSS, NULL", Id(kPss, DerNull()), "TElRSAPSSAlgorithmIdentifier 11"},
      {"PSS, no parameters", Id(kPss), "TElRSAPSSAlgorithmIdentifier 11"},
      {"PSS, empty SEQUENCE", Id(kPss, DerSequence({})), "TElRSAPSSAlgorithmIdentifier 11"},
      {"PSS, all four", Id(kPss, DerSequence({Ctx(0, Sha256Id()), Ctx(1, Mgf1(Sha256Id())), Ctx(2, Hex("02 01 20")), Ctx(3, Hex("02 01 01"))})),
       "TElRSAPSSAlgorithmIdentifier 11"},
      {"PSS, hash without NULL", Id(kPss, DerSequence({Ctx(0, Id(kSha256))})), "TElRSAPSSAlgorithmIdentifier 11"},
      {"PSS, out of order", Id(kPss, DerSequence({Ctx(2, Hex("02 01 20")), Ctx(0, Sha256Id())})), kBadParameters},
      {"PSS, repeated field", Id(kPss, DerSequence({Ctx(2, Hex("02 01 20")), Ctx(2, Hex("02 01 20"))})), kBadParameters},
      {"PSS, field [4]", Id(kPss, DerSequence({Ctx(4, Hex("02 01 20"))})), kBadParameters},
      {"PSS, five fields", Id(kPss, DerSequence({Ctx(0, Sha256Id()), Ctx(1, Mgf1(Sha256Id())), Ctx(2, kInt), Ctx(3, Hex("02 01 01")), Ctx(3, kInt)})),
       kBadParameters},
      {"PSS, [0] holding two elements", Id(kPss, DerSequence({Ctx(0, Concat({Sha256Id(), DerNull()}))})), kBadParameters},
      {"PSS, hash with INTEGER parameter", Id(kPss, DerSequence({Ctx(0, Id(kSha256, kInt))})), kBadParameters},
      {"PSS, other mask generation", Id(kPss, DerSequence({Ctx(1, Id(kSha256, Sha256Id()))})), kUnsupported},
      {"PSS, MGF1 without hash", Id(kPss, DerSequence({Ctx(1, Id(kMgf1))})), kBadParameters},
      {"PSS, trailer field 2", Id(kPss, DerSequence({Ctx(3, Hex("02 01 02"))})), kUnsupported},
      {"PSS, salt not an INTEGER", Id(kPss, DerSequence({Ctx(2, DerNull())})), kBadParameters},
      {"PSS, INTEGER parameters", Id(kPss, kInt), kBadParameters},
      {"OAEP, NULL", Id(kOaep, DerNull()), "TElRSAOAEPAlgorithmIdentifier 12"},
      {"OAEP, all three", Id(kOaep, DerSequence({Ctx(0, Sha256Id()), Ctx(1, Mgf1(Sha256Id())), Ctx(2, Id(kPSpecified, DerOctetString(Text("L"))))})),
       "TElRSAOAEPAlgorithmIdentifier 12"},
      {"OAEP, hash not first", Id(kOaep, DerSequence({Ctx(1, Mgf1(Sha256Id())), Ctx(0, Sha256Id())})), kBadParameters},
      {"OAEP, other label source", Id(kOaep, DerSequence({Ctx(2, Id(kSha256, DerOctetString(Text("L"))))})), kUnsupported},
      {"OAEP, label not an OCTET STRING", Id(kOaep, DerSequence({Ctx(2, Id(kPSpecified, DerNull()))})), kBadParameters},
      {"OAEP, four fields", Id(kOaep, DerSequence({Ctx(0, Sha256Id()), Ctx(1, Mgf1(Sha256Id())), Ctx(2, Id(kPSpecified, DerOctetString({}))), Ctx(2, Id(kPSpecified, DerOctetString({})))})),
       kBadParameters},
      {"DSA key, p q g", Id(kDsa, kDssParms), "TElDSAAlgorithmIdentifier 4"},
      {"DSA key, no parameters", Id(kDsa), "TElDSAAlgorithmIdentifier 4"},
      {"DSA key (OIW)", Id(Hex("2B 0E 03 02 0C"), kDssParms), "TElDSAAlgorithmIdentifier 4"},
      {"DSA key, two INTEGERs", Id(kDsa, DerSequence({kInt, kInt})), kBadParameters},
      {"DSA key, NULL", Id(kDsa, DerNull()), kBadParameters},
      {"DSA with SHA-1, no parameters", Id(kDsaWithSha1), "TElDSAAlgorithmIdentifier 4"},
      {"DSA with SHA-1 (OIW), NULL", Id(Hex("2B 0E 03 02 0D"), DerNull()), "TElDSAAlgorithmIdentifier 4"},
      {"DSA with SHA-1, p q g", Id(kDsaWithSha1, kDssParms), kBadParameters},
      {"DH, p g q", Id(kDh, kDssParms), "TElDHAlgorithmIdentifier 6"},
      {"DH, p g q j", Id(kDh, DerSequence({kInt, kInt, kInt, kInt})), "TElDHAlgorithmIdentifier 6"},
      {"DH, two INTEGERs", Id(kDh, DerSequence({kInt, kInt})), kBadParameters},
      {"DH, no parameters", Id(kDh), kBadParameters},
      {"EC key, named curve", Id(kEcPublicKey, DerOid(kPrime256)), "TElECAlgorithmIdentifier 21"},
      {"EC key, implicit curve", Id(kEcPublicKey, DerNull()), "TElECAlgorithmIdentifier 21"},
      {"EC key, no parameters", Id(kEcPublicKey), kBadParameters},
      {"EC key, INTEGER", Id(kEcPublicKey, kInt), kBadParameters},
      {"EC key, explicit curve",
       Id(kEcPublicKey, DerSequence({Hex("02 01 01"), DerSequence({DerOid(Hex("2A 86 48 CE 3D 01 01")), Hex("02 01 17")}),
                                     DerSequence({DerOctetString(Hex("01")), DerOctetString(Hex("02"))}), DerOctetString(Hex("04 01 02")),
                                     Hex("02 01 1D"), Hex("02 01 01")})),
       "TElECAlgorithmIdentifier 21"},
      {"EC key, explicit curve version 4",
       Id(kEcPublicKey, DerSequence({Hex("02 01 04"), DerSequence({DerOid(Hex("2A 86 48 CE 3D 01 01")), Hex("02 01 17")}),
                                     DerSequence({DerOctetString(Hex("01")), DerOctetString(Hex("02"))}), DerOctetString(Hex("04 01 02")),
                                     Hex("02 01 1D")})),
       kBadParameters},
      {"ECDSA with SHA-256", Id(kEcdsaWithSha256), "TElECDSAAlgorithmIdentifier 21"},
      {"ECDSA with SHA-256, NULL", Id(kEcdsaWithSha256, DerNull()), "TElECDSAAlgorithmIdentifier 21"},
      {"ECDSA with SHA-256, OID", Id(kEcdsaWithSha256, DerOid(kSha256)), kBadParameters},
      {"ECDSA with specified hash, OID", Id(kEcdsaSpecified, DerOid(kSha256)), "TElECDSAAlgorithmIdentifier 21"},
      {"ECDSA with specified hash, SEQUENCE { OID }", Id(kEcdsaSpecified, Id(kSha256)), "TElECDSAAlgorithmIdentifier 21"},
      {"ECDSA with specified hash, SEQUENCE { OID, NULL }", Id(kEcdsaSpecified, Sha256Id()), kBadParameters},
      {"ECDSA with specified hash, none", Id(kEcdsaSpecified), kBadParameters},
  };
  // All rows share one EXPECT_EQ, so SCOPED_TRACE adds the row name to any failure message.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Read(c.der), c.expected);
  }
}

// This test checks the values stored in the built parameters objects, not just which class was
// chosen.
TEST(AlgorithmIdentifier, ParametersCarried) {
  // The lambda uses EXPECT_TRUE because gtest's ASSERT macros need a void function. A failed parse
  // is reported, but ChildAt(0) is still reached.
  auto read = [](const Bytes& der) {
    asn1::TElASN1ConstrainedTag root;
    EXPECT_TRUE(root.ParseBytes(der.data(), static_cast<std::int64_t>(der.size())));
    return TElAlgorithmIdentifier::Read(static_cast<const asn1::TElASN1ConstrainedTag&>(*root.ChildAt(0)))->BuildParameters();
  };
  // With NULL parameters every PSS field keeps its default: SHA-1 for both the hash and the MGF
  // hash, a salt of 20 and a trailer of 1.
  const auto pssDefaults = read(Id(kPss, DerNull()));
  const auto& d = dynamic_cast<const TElRSAPSSSignParameters&>(*pssDefaults);
  EXPECT_EQ(d.Algorithm, kAlgRsaPss);
  // Comparing tuples checks all four fields in one expectation and prints them together on a
  // mismatch.
  EXPECT_EQ((std::tuple{d.HashAlgorithm, d.MGFHashAlgorithm, d.SaltLength, d.TrailerField}),
            (std::tuple{kAlgSha1, kAlgSha1, 20, 1}));

  // The salt field [2] holds INTEGER 0x20, which reads as 32. Field [3] is absent, so the trailer
  // stays at 1.
  const auto pss = read(Id(kPss, DerSequence({Ctx(0, Sha256Id()), Ctx(1, Mgf1(Sha256Id())), Ctx(2, Hex("02 01 20"))})));
  const auto& p = dynamic_cast<const TElRSAPSSSignParameters&>(*pss);
  EXPECT_EQ((std::tuple{p.HashAlgorithm, p.MGFHashAlgorithm, p.SaltLength, p.TrailerField}),
            (std::tuple{kAlgSha256, kAlgSha256, 32, 1}));

  // Only the hash and the label are given, so the MGF hash stays at SHA-1 even though the hash is
  // SHA-256. The label is the content of the OCTET STRING, "L".
  const auto oaep = read(Id(kOaep, DerSequence({Ctx(0, Sha256Id()), Ctx(2, Id(kPSpecified, DerOctetString(Text("L"))))})));
  const auto& o = dynamic_cast<const TElRSAOAEPEncryptionParameters&>(*oaep);
  EXPECT_EQ((std::tuple{o.HashAlgorithm, o.MGFHashAlgorithm, o.Label}), (std::tuple{kAlgSha256, kAlgSha1, Text("L")}));

  // The INTEGERs are kept as content octets, so "02 01 07" gives P = 07, and so on in the order p,
  // q, g.
  const auto dsa = read(Id(kDsa, DerSequence({Hex("02 01 07"), Hex("02 01 05"), Hex("02 01 03")})));
  const auto& s = dynamic_cast<const TElDSAEncryptionParameters&>(*dsa);
  EXPECT_EQ((std::tuple{s.P, s.Q, s.G}), (std::tuple{Hex("07"), Hex("05"), Hex("03")}));

  // DH reads p, g, q, unlike DSA's p, q, g: the second INTEGER, 03, lands in G and the third, 05,
  // in Q.
  const auto dh = read(Id(kDh, DerSequence({Hex("02 01 07"), Hex("02 01 03"), Hex("02 01 05")})));
  const auto& h = dynamic_cast<const TElDHEncryptionParameters&>(*dh);
  EXPECT_EQ((std::tuple{h.P, h.G, h.Q}), (std::tuple{Hex("07"), Hex("03"), Hex("05")})) << "read in the order p, g, q";

  // A named curve sets Form to Named and keeps the curve OID's content octets as they were given.
  const auto ec = read(Id(kEcPublicKey, DerOid(kPrime256)));
  const auto& e = dynamic_cast<const TElECParameters&>(*ec);
  EXPECT_EQ(e.Form, TElECParameters::CurveForm::Named);
  EXPECT_EQ(e.CurveOID, kPrime256);

  // In the specified-hash ECDSA form, the OID given as the parameter becomes the stored hash
  // algorithm.
  const auto ecdsa = read(Id(kEcdsaSpecified, DerOid(kSha256)));
  EXPECT_EQ(dynamic_cast<const TElECParameters&>(*ecdsa).HashAlgorithm, kAlgSha256);
  // Plain RSA signature identifiers build base parameters whose Algorithm names the combined
  // signature algorithm.
  EXPECT_EQ(read(Id(kSha256WithRsa, DerNull()))->Algorithm, kAlgSha256WithRsa);
}

}  // namespace
}  // namespace kwz::x509
