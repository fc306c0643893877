// Whole certificates: what a load accepts and refuses, the fields it fills,
// the input forms, the size limits, and the operations on a loaded object.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "certs/x509/algorithm_identifier.h"
#include "certs/x509/certificate_extensions.h"
#include "certs/x509/encryption_parameters.h"
#include "certs/x509/tbs_certificate.h"
#include "certs/x509/x509_certificate.h"
#include "certs/x509/x509_error.h"
#include "runtime/exception.h"
#include "tests/certs/x509/x509_test_util.h"

namespace kwz::x509 {
namespace {

using namespace testing;

void Load(TElX509Certificate& certificate, const Bytes& octets) {
  // LoadEncoded takes a 16-bit length, so every input passed through this helper must fit in that
  // range.
  certificate.LoadEncoded(octets.data(), static_cast<std::uint16_t>(octets.size()));
}

// "ok", or "<class>: <message>" of the error the load raises.
std::string Outcome(const Bytes& octets, bool strict = false) {
  TElX509Certificate certificate;
  // A fresh certificate for each call, so no earlier load affects the outcome. StrictExtensions
  // must be set before the load to take effect.
  certificate.StrictExtensions = strict;
  try {
    Load(certificate, octets);
    return "ok";
  } catch (const Exception& e) {
    // The class name and the message together let one table compare both the kind of error and its
    // text, as in kInvalid.
    return Cat(e.ClassName(), ": ", e.what());
  }
}

CertificateParts With(const std::function<void(CertificateParts&)>& change) {
  // Starts from the default parts, which build a valid version 3 certificate, so each case differs
  // from it only where the change function writes.
  CertificateParts parts;
  change(parts);
  return parts;
}

// Extension identifiers used by several tests. Extension() pairs one with a value, and an optional
// third argument marks it critical.
const Bytes kKeyUsage = Hex("55 1D 0F");
const Bytes kSubjectKeyId = Hex("55 1D 0E");
const Bytes kAuthorityKeyId = Hex("55 1D 23");

TEST(X509Certificate, LoadOutcomes) {
  // Most structural faults raise this generic error. Algorithm identifiers and dates have their
  // own error classes, as the table shows.
  const std::string kInvalid = "EElCertificateError: Invalid certificate data";
  // good is the complete certificate and tbs its TBS element. base supplies the other default
  // parts, so cases can rebuild the outer SEQUENCE with too few or too many elements.
  const Bytes good = CertificateParts().Build();
  const Bytes tbs = CertificateParts().Tbs();
  const CertificateParts base;
  const struct {
    const char* name;
    Bytes octets;
    std::string expected;
  } cases[] = {
      {"a version 3 certificate", good, "ok"},
      {"empty input", Bytes{}, kInvalid},
      {"does not parse", Bytes(good.begin(), good.end() - 1), kInvalid},
      {"a second element after the certificate is ignored", Concat({good, Hex("05 00")}), "ok"},
      {"first element not a SEQUENCE", Concat({Hex("05 00"), good}), kInvalid},
      {"two parts", DerSequence({tbs, base.signatureAlgorithm}), kInvalid},
      {"four parts", DerSequence({tbs, base.signatureAlgorithm, base.signature, base.signature}), kInvalid},
      {"signature not a BIT STRING", DerSequence({tbs, base.signatureAlgorithm, DerOctetString(Hex("00"))}), kInvalid},
      {"empty signature", With([](auto& p) { p.signature = Hex("03 01 00"); }).Build(), "ok"},
      {"version 1 without extensions", With([](auto& p) { p.version = {}; }).Build(), "ok"},
      {"version 1 with extensions",
       With([](auto& p) { p.version = {}, p.extensions = {Extension(kKeyUsage, Hex("03 02 05 A0"))}; }).Build(), kInvalid},
      {"version 2 with extensions",
       With([](auto& p) { p.version = DerElement(0xA0, Hex("02 01 01")), p.extensions = {Extension(kKeyUsage, Hex("03 02 05 A0"))}; }).Build(),
       kInvalid},
      {"version 2 with unique identifiers",
       With([](auto& p) { p.version = DerElement(0xA0, Hex("02 01 01")), p.uniqueIds = Hex("81 02 00 AA 82 02 00 BB"); }).Build(), "ok"},
      {"version 1 with a unique identifier", With([](auto& p) { p.version = {}, p.uniqueIds = Hex("81 02 00 AA"); }).Build(), kInvalid},
      {"version [0] holding two elements",
       With([](auto& p) { p.version = DerElement(0xA0, Hex("02 01 02 02 01 02")); }).Build(), kInvalid},
      {"version [0] holding a NULL", With([](auto& p) { p.version = DerElement(0xA0, DerNull()); }).Build(), kInvalid},
      {"serial number missing", With([](auto& p) { p.serial = {}; }).Build(), kInvalid},
      {"TBS signature algorithm not a SEQUENCE", With([](auto& p) { p.tbsSignature = DerOid(kSha256WithRsa); }).Build(), kInvalid},
      {"TBS signature algorithm without NULL",
       With([](auto& p) { p.tbsSignature = DerSequence({DerOid(kSha256WithRsa)}); }).Build(),
       "EElAlgorithmIdentifierError: Invalid algorithm identifier parameters"},
      {"outer signature algorithm unknown",
       With([](auto& p) { p.signatureAlgorithm = AlgorithmIdentifier(Hex("2A 03 04")); }).Build(),
       "EElAlgorithmIdentifierError: Unknown algorithm identifier"},
      {"outer signature algorithm of three elements",
       With([](auto& p) { p.signatureAlgorithm = DerSequence({DerOid(kSha256WithRsa), DerNull(), DerNull()}); }).Build(),
       "EElAlgorithmIdentifierError: Invalid algorithm identifier"},
      {"issuer not a SEQUENCE", With([](auto& p) { p.issuer = DerSet({}); }).Build(), kInvalid},
      {"issuer holding a SEQUENCE instead of a SET", With([](auto& p) { p.issuer = DerSequence({DerSequence({})}); }).Build(), kInvalid},
      {"empty issuer", With([](auto& p) { p.issuer = DerSequence({}); }).Build(), "ok"},
      {"validity of one time", With([](auto& p) { p.validity = DerSequence({UtcTime("250101000000Z")}); }).Build(), kInvalid},
      {"validity time as INTEGER", With([](auto& p) { p.validity = DerSequence({UtcTime("250101000000Z"), Hex("02 01 01")}); }).Build(),
       kInvalid},
      {"validity in month 13", With([](auto& p) { p.validity = DerSequence({UtcTime("251301000000Z"), UtcTime("350101000000Z")}); }).Build(),
       "EConvertError: Argumento inválido para codificación de fecha"},
      {"validity at hour 24", With([](auto& p) { p.validity = DerSequence({UtcTime("250101240000Z"), UtcTime("350101000000Z")}); }).Build(),
       "EConvertError: Argumento inválido para codificación de hora"},
      {"empty GeneralizedTime", With([](auto& p) { p.validity = DerSequence({UtcTime("250101000000Z"), GeneralizedTime("")}); }).Build(),
       "EConvertError: Argumento inválido para codificación de fecha"},
      {"subject missing", With([](auto& p) { p.subject = {}; }).Build(), kInvalid},
      {"key info of one element", With([](auto& p) { p.publicKeyInfo = DerSequence({AlgorithmIdentifier(kRsaEncryption)}); }).Build(), kInvalid},
      {"key algorithm unknown (reported as invalid data)",
       With([](auto& p) { p.publicKeyInfo = DerSequence({AlgorithmIdentifier(Hex("2A 03")), Hex("03 02 00 00")}); }).Build(), kInvalid},
      {"RSA key without NULL (reported as invalid data)",
       With([](auto& p) { p.publicKeyInfo = DerSequence({DerSequence({DerOid(kRsaEncryption)}), Hex("03 06 00 30 03 02 01 05")}); }).Build(),
       kInvalid},
      {"RSA key of one INTEGER",
       With([](auto& p) { p.publicKeyInfo = DerSequence({AlgorithmIdentifier(kRsaEncryption), Hex("03 06 00 30 03 02 01 05")}); }).Build(),
       kInvalid},
      {"RSA key that does not parse",
       With([](auto& p) { p.publicKeyInfo = DerSequence({AlgorithmIdentifier(kRsaEncryption), Hex("03 03 00 30 05")}); }).Build(),
       kInvalid},
      {"empty key", With([](auto& p) { p.publicKeyInfo = DerSequence({AlgorithmIdentifier(kRsaEncryption), Hex("03 01 00")}); }).Build(),
       kInvalid},
      {"unknown critical extension", With([](auto& p) { p.extensions = {Extension(Hex("2A 03 04"), Hex("05 00"), true)}; }).Build(), "ok"},
      {"critical key usage that is not a BIT STRING",
       With([](auto& p) { p.extensions = {Extension(kKeyUsage, Hex("04 01 A0"), true)}; }).Build(),
       "EElCertificateError: Unrecognized critical certificate extension"},
      {"the same, not critical", With([](auto& p) { p.extensions = {Extension(kKeyUsage, Hex("04 01 A0"))}; }).Build(), "ok"},
      {"extension without a value", With([](auto& p) { p.extensions = {DerSequence({DerOid(kKeyUsage)})}; }).Build(), kInvalid},
      {"extension with BOOLEAN and no value",
       With([](auto& p) { p.extensions = {DerSequence({DerOid(kKeyUsage), asn1::DerBoolean(true)})}; }).Build(), kInvalid},
      {"extension value not an OCTET STRING",
       With([](auto& p) { p.extensions = {DerSequence({DerOid(kKeyUsage), Hex("03 02 05 A0")})}; }).Build(), kInvalid},
      {"extension starting with a BOOLEAN", With([](auto& p) { p.extensions = {DerSequence({asn1::DerBoolean(true)})}; }).Build(), kInvalid},
      {"extension not a SEQUENCE", With([](auto& p) { p.extensions = {DerSet({DerOid(kKeyUsage), DerOctetString(Hex("03 01 00"))})}; }).Build(),
       kInvalid},
      {"[3] holding two SEQUENCEs",
       With([](auto& p) { p.uniqueIds = DerElement(0xA3, Concat({DerSequence({}), DerSequence({})})); }).Build(), kInvalid},
      {"[3] holding a SET", With([](auto& p) { p.uniqueIds = DerElement(0xA3, DerSet({})); }).Build(), kInvalid},
      {"an element after the extensions",
       With([](auto& p) { p.uniqueIds = Concat({DerElement(0xA3, DerSequence({})), Hex("05 00")}); }).Build(), kInvalid},
      {"an element after the key info that is none of the optional fields",
       With([](auto& p) { p.uniqueIds = Hex("05 00"); }).Build(), kInvalid},
      {"PEM text", Text(Cat("-----BEGIN CERTIFICATE-----\n", Base64Lines(good), "-----END CERTIFICATE-----\n")), kInvalid},
      {"Base64 text of a length not a multiple of four", Text(Cat(Base64Lines(good), "A")), kInvalid},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Outcome runs without StrictExtensions here. Only the first top-level element is read, so
    // trailing data passes, while PEM armour is refused even though bare Base64 text loads.
    EXPECT_EQ(Outcome(c.octets), c.expected);
  }
}

// One certificate whose every field is known, read back field by field.
TEST(X509Certificate, GoldenFields) {
  CertificateParts parts;
  parts.serial = Hex("02 03 00 AB CD");
  // One attribute per SET for each field of the issuer record. The commonName is a BMPString (tag
  // 0x1E) and the emailAddress an IA5String (tag 0x16).
  parts.issuer = DerSequence({DerSet({Attribute(kCountry, Printable("ES"))}), DerSet({Attribute(kState, Utf8("Madrid"))}),
                              DerSet({Attribute(kLocality, Utf8("Getafe"))}), DerSet({Attribute(kOrganization, Utf8("Kwz"))}),
                              DerSet({Attribute(kOrganizationalUnit, Utf8("Pruebas"))}),
                              DerSet({Attribute(kCommonName, DerElement(0x1E, Hex("00 41 00 D1")))}),
                              DerSet({Attribute(kEmail, DerElement(0x16, Text("ca@kwz.es")))})});
  // The first SET is multi-valued, and the subject has two commonNames, so the record shows which
  // one it keeps.
  parts.subject = DerSequence({DerSet({Attribute(kCommonName, Utf8("Ana")), Attribute(kSerialNumberAttribute, Printable("12345678Z"))}),
                               DerSet({Attribute(kCommonName, Utf8("ANA \xC3\x91 12345678Z"))})});
  // A UTCTime, and a GeneralizedTime with fractional seconds, so both time forms and the fraction
  // are checked.
  parts.validity = DerSequence({UtcTime("491231235959Z"), GeneralizedTime("20500101120000.500Z")});
  // The four extensions are a subject key identifier, a critical key usage, an unknown critical
  // extension, and a hand-built one whose BOOLEAN is 01 and whose value is empty.
  parts.extensions = {Extension(kSubjectKeyId, DerOctetString(Hex("01 02"))), Extension(kKeyUsage, Hex("03 02 05 A0"), true),
                      Extension(Hex("2A 03 04"), Hex("05 00"), true), DerSequence({DerOid(Hex("2A 03 05")), Hex("01 01 01"), DerOctetString({})})};
  const Bytes der = parts.Build();

  TElX509Certificate c;
  Load(c, der);
  EXPECT_EQ(c.Version(), 3);
  // The serial is stored as content octets, keeping the encoded leading 00. Nothing was added, so
  // it is not adjusted.
  EXPECT_EQ(ToHex(c.SerialNumber()), "00ABCD");
  EXPECT_FALSE(c.SerialNumberAdjusted());
  EXPECT_EQ(c.IssuerRecord().countryName, "ES");
  EXPECT_EQ(c.IssuerRecord().stateOrProvinceName, "Madrid");
  EXPECT_EQ(c.IssuerRecord().localityName, "Getafe");
  EXPECT_EQ(c.IssuerRecord().organizationName, "Kwz");
  EXPECT_EQ(c.IssuerRecord().organizationalUnitName, "Pruebas");
  EXPECT_EQ(c.IssuerRecord().commonName, "A\xC3\x91") << "BMPString as UTF-8";
  EXPECT_EQ(c.IssuerRecord().emailAddress, "ca@kwz.es");
  EXPECT_EQ(c.SubjectRecord().commonName, "ANA \xC3\x91 12345678Z") << "the last commonName";
  EXPECT_EQ(c.SubjectRDN().Count(), 3);
  // Three attributes over two SETs: index 1 is the second attribute of the first SET, so it shares
  // group 0.
  EXPECT_EQ(c.SubjectRDN().Groups(1), 0) << "multi-valued RDN";
  // Index 5 is the sixth SET, the commonName. The list keeps the BMPString octets, while the
  // record holds UTF-8.
  EXPECT_EQ(ToHex(c.IssuerRDN().Values(5)), "004100D1") << "the list keeps the BMPString octets";
  // Times are day numbers with the time of day as a fraction: 23:59:59 adds 86399/86400, and
  // 12:00:00.500 adds 0.5 + 0.5/86400. The two dates are consecutive days, so the whole parts
  // differ by one.
  EXPECT_NEAR(c.NotBefore(), 54788 + 86399.0 / 86400, 1e-9);
  EXPECT_NEAR(c.NotAfter(), 54789.5 + 0.5 / 86400, 1e-9);
  EXPECT_EQ(c.SignatureAlgorithmCode(), kAlgSha256WithRsa);
  EXPECT_EQ(c.TBSCertificate().TBSSignatureAlgorithm->Algorithm(), kAlgSha256WithRsa);
  EXPECT_EQ(ToHex(c.Signature()), "0BAD5165");
  EXPECT_EQ(c.PublicKeyAlgorithm(), kKindRSA);
  // PublicKeyBytes leaves out the BIT STRING's unused-bits octet, which is why it is one octet
  // shorter than KeyOctets.
  EXPECT_EQ(c.PublicKeyBytes().size(), 74u);
  EXPECT_EQ(c.TBSCertificate().SubjectPublicKeyInfo.KeyOctets.size(), 75u) << "with the unused-bits octet";
  const auto* key = dynamic_cast<const TElRSAKeyMaterial*>(c.PublicKeyMaterial());
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(ToHex(key->PublicExponent), "010001");
  EXPECT_EQ(key->Modulus.size(), 65u);
  // Only the two recognised extensions set bits in Included. The unknown one and the hand-built
  // one go to OtherExtensions, in encoding order.
  EXPECT_EQ(c.Extensions().Included, static_cast<std::uint32_t>(kExtSubjectKeyIdentifier | kExtKeyUsage));
  EXPECT_TRUE(c.Extensions().KeyUsage.Critical);
  ASSERT_EQ(c.Extensions().OtherExtensions.size(), 2u);
  EXPECT_TRUE(c.Extensions().OtherExtensions[0]->Critical);
  EXPECT_FALSE(c.Extensions().OtherExtensions[1]->Critical) << "BOOLEAN 01 is not critical";
  // The TBS element as an offset and a length into the stored encoding.
  const Bytes tbs = parts.Tbs();
  // The TBS element starts after the outer SEQUENCE header. With a length above 255 that header
  // takes 4 octets: the tag, 0x82, and two length octets.
  EXPECT_EQ(c.TBSOffset(), 4);
  EXPECT_EQ(c.TBSSize(), tbs.size());
  // TBSOffset and TBSSize index into CertificateBinary, so the slice is exactly the TBS element's
  // encoding.
  EXPECT_EQ(Bytes(c.CertificateBinary() + c.TBSOffset(), c.CertificateBinary() + c.TBSOffset() + c.TBSSize()), tbs);
  EXPECT_EQ(c.CertificateSize(), static_cast<std::int32_t>(der.size()));
}

TEST(X509Certificate, SerialNumbers) {
  const struct {
    const char* element;
    const char* stored;
    bool adjusted;
  } cases[] = {
      {"02 01 01", "01", false},         {"02 02 80 01", "008001", true}, {"02 00", "00", false},
      {"02 02 00 80", "0080", false},    {"02 01 FF", "00FF", true},      {"02 03 7F FF FF", "7FFFFF", false},
  };
  // The stored form is the INTEGER's content octets. A 00 is put in front when the first octet has
  // its high bit set, and the adjustment is reported: "02 01 FF" gives "00FF", adjusted. An empty
  // INTEGER is stored as "00" and not adjusted.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.element);
    TElX509Certificate certificate;
    Load(certificate, With([&](auto& p) { p.serial = Hex(c.element); }).Build());
    EXPECT_EQ(ToHex(certificate.SerialNumber()), c.stored);
    EXPECT_EQ(certificate.SerialNumberAdjusted(), c.adjusted);
  }
}

TEST(X509Certificate, UniqueIdentifiers) {
  TElX509Certificate c;
  // Both identifiers are implicitly tagged BIT STRINGs, [1] (81) for the issuer and [2] (82) for
  // the subject.
  Load(c, With([](auto& p) { p.uniqueIds = Hex("81 03 00 AA BB 82 02 01 CC"); }).Build());
  EXPECT_EQ(ToHex(c.TBSCertificate().IssuerUniqueID), "AABB") << "leading 00 dropped";
  EXPECT_EQ(ToHex(c.TBSCertificate().SubjectUniqueID), "01CC") << "a leading octet other than 00 stays";
}

TEST(X509Certificate, InputFormsGiveTheSameObject) {
  const Bytes der = CertificateParts().Build();
  const std::string lines = Base64Lines(der);
  std::string oneLine;
  for (char ch : lines) {
    // The same Base64 text with the CR and LF characters removed.
    if (ch != '\r' && ch != '\n') oneLine += ch;
  }
  // A certificate whose Base64 text ends with padding.
  Bytes padded;
  for (const char* signature : {"03 02 00 0B", "03 03 00 0B AD", "03 04 00 0B AD 51"}) {
    padded = With([&](auto& p) { p.signature = Hex(signature); }).Build();
    // Stops at the first signature length for which the size is not a multiple of 3, so the Base64
    // text ends with '=' padding, which the last case needs.
    if (padded.size() % 3 != 0) break;
  }
  const std::string paddedText = Base64Lines(padded);

  const struct {
    const char* name;
    Bytes input;
    Bytes der;
  } cases[] = {
      {"DER", der, der},
      {"Base64 with CRLF lines", Text(lines), der},
      {"Base64 on one line", Text(oneLine), der},
      {"UTF-16LE Base64", Utf16Le(lines), der},
      {"Base64 ended by a zero after the padding", Concat({Text(paddedText), Hex("00")}), padded},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TElX509Certificate certificate;
    Load(certificate, c.input);
    // Whatever the input form, CertificateBinary holds the decoded DER and not the text.
    EXPECT_EQ(Bytes(certificate.CertificateBinary(), certificate.CertificateBinary() + certificate.CertificateSize()), c.der);
    TElX509Certificate reference;
    Load(reference, c.der);
    // The fingerprints match those of a plain DER load, so they are taken over the decoded octets.
    EXPECT_EQ(certificate.FingerprintSHA1(), reference.FingerprintSHA1());
    EXPECT_EQ(certificate.FingerprintMD5(), reference.FingerprintMD5());
    EXPECT_EQ(certificate.SubjectRecord().commonName, "Ana Test 12345678Z");
  }
}

// A certificate of exactly size octets, padded with an unknown extension.
Bytes CertificateOfSize(std::size_t size) {
  // Padding starts 400 below the target so large sizes are not searched from zero. The certificate
  // grows with the padding until it reaches the wanted size.
  for (std::size_t padding = size > 400 ? size - 400 : 0; padding < size; ++padding) {
    // Where a longer DER length form makes the size jump by more than one octet, a longer
    // signature can fill the skipped sizes. A result already too big ends this padding's tries.
    for (std::size_t signature = 1; signature < 5; ++signature) {
      CertificateParts parts;
      parts.extensions = {Extension(Hex("2A 03 04"), DerOctetString(Bytes(padding, 0x11)))};
      parts.signature = DerElement(0x03, Bytes(signature, 0x00));
      const Bytes der = parts.Build();
      if (der.size() == size) return der;
      if (der.size() > size) break;
    }
  }
  // Reached only when no padding and signature length give exactly the requested size.
  ADD_FAILURE() << "no certificate of " << size << " octets";
  return {};
}

TEST(X509Certificate, SizeLimits) {
  // 32768 octets is the largest size accepted. One octet more raises EElX509Error.
  EXPECT_EQ(Outcome(CertificateOfSize(32768)), "ok");
  EXPECT_EQ(Outcome(CertificateOfSize(32769)), "EElX509Error: Certificate is too long");
  EXPECT_EQ(Outcome(Text(Base64Lines(CertificateOfSize(32769)))), "EElX509Error: Certificate is too long")
      << "the limit counts the decoded octets";

  // The buffer: typical certificates reuse it, a larger one replaces it, and
  // it is never shrunk.
  TElX509Certificate c;
  const std::uint8_t* initial = c.CertificateBinary();
  Load(c, CertificateParts().Build());
  // The first load fits the object's starting buffer, so the pointer does not change.
  EXPECT_EQ(c.CertificateBinary(), initial);
  Load(c, CertificateOfSize(4096));
  EXPECT_EQ(c.CertificateBinary(), initial);
  const Bytes large = CertificateOfSize(5000);
  Load(c, large);
  // Since 4096 octets fit and 5000 did not, the starting buffer holds at least 4096 and fewer than
  // 5000 octets.
  EXPECT_NE(c.CertificateBinary(), initial);
  EXPECT_EQ(Bytes(c.CertificateBinary(), c.CertificateBinary() + c.CertificateSize()), large);
  const std::uint8_t* grown = c.CertificateBinary();
  Load(c, CertificateParts().Build());
  // A smaller load after growth keeps the grown buffer.
  EXPECT_EQ(c.CertificateBinary(), grown);

  // Too long leaves the object empty.
  try {
    Load(c, CertificateOfSize(32769));
  } catch (const EElX509Error&) {
  }
  // A certificate that is too long leaves the object empty. A structural fault keeps the encoding,
  // as the next test shows.
  EXPECT_EQ(c.CertificateSize(), 0);
  EXPECT_EQ(c.SubjectRecord().commonName, "");
}

TEST(X509Certificate, FailedLoadKeepsWhatWasDecodedBeforeTheFault) {
  TElX509Certificate c;
  Load(c, CertificateParts().Build());
  const Bytes broken = With([](auto& p) {
                         p.serial = Hex("02 01 07");
                         // The Name holds a SEQUENCE where a SET belongs, so decoding stops at the
                         // issuer, after the version and the serial.
                         p.issuer = DerSequence({DerSequence({})});
                       }).Build();
  EXPECT_THROW(Load(c, broken), EElCertificateError);
  EXPECT_EQ(ToHex(c.SerialNumber()), "07");
  EXPECT_EQ(c.Version(), 3);
  EXPECT_EQ(c.CertificateSize(), static_cast<std::int32_t>(broken.size())) << "the encoding stays";
  EXPECT_EQ(c.SubjectRecord().commonName, "");
  // The validity comes after the issuer, so it is never read, and the previous load's value is
  // gone too.
  EXPECT_EQ(c.NotBefore(), 0) << "nothing of the certificate loaded before";
  EXPECT_EQ(c.PublicKeyMaterial(), nullptr);
  EXPECT_TRUE(c.PublicKeyBytes().empty());
  EXPECT_EQ(c.SignatureAlgorithmCode(), TElX509Certificate::kNoAlgorithm);
  EXPECT_EQ(c.Extensions().Included, 0u);

  // The INTEGER is cut short, so parsing fails before the serial is read, and the serial left by
  // the load above is gone.
  EXPECT_THROW(Load(c, Hex("30 03 02 01")), EElCertificateError);
  EXPECT_TRUE(c.SerialNumber().empty()) << "a load that fails early shows nothing of the one before";
}

TEST(X509Certificate, StrictExtensions) {
  const Bytes der = With([](auto& p) { p.extensions = {Extension(kSubjectKeyId, DerOctetString(Hex("01")), true)}; }).Build();
  EXPECT_EQ(Outcome(der), "ok");
  // A subject key identifier marked critical passes by default. With StrictExtensions it is
  // refused with its own message.
  EXPECT_EQ(Outcome(der, true), "EElCertificateError: Non-critical extension is marked as critical");
}

TEST(X509Certificate, IsSelfSigned) {
  const Bytes nameA = Name({Attribute(kCommonName, Printable("A")), Attribute(kOrganization, Printable("B"))});
  const Bytes nameAReordered = Name({Attribute(kOrganization, Printable("B")), Attribute(kCommonName, Printable("A"))});
  const Bytes nameAA = Name({Attribute(kCommonName, Printable("A")), Attribute(kCommonName, Printable("A"))});
  const Bytes ski = Extension(kSubjectKeyId, DerOctetString(Hex("01 02")));
  // Builds an authority key identifier that holds only the keyIdentifier, [0] (80), with the given
  // octets.
  auto aki = [](const char* id) { return Extension(kAuthorityKeyId, DerSequence({DerElement(0x80, Hex(id))})); };
  const struct {
    const char* name;
    Bytes issuer, subject;
    std::vector<Bytes> extensions;
    bool selfSigned;
  } cases[] = {
      {"same names, no key identifiers", nameA, nameA, {}, true},
      {"same attributes in another order", nameA, nameAReordered, {}, true},
      {"different names", nameA, Name({Attribute(kCommonName, Printable("A"))}), {}, false},
      {"a repeated attribute is not another name's attribute", nameAA, nameA, {}, false},
      {"same names, equal key identifiers", nameA, nameA, {ski, aki("01 02")}, true},
      {"same names, different key identifiers", nameA, nameA, {ski, aki("09")}, false},
      {"same names, authority key identifier only", nameA, nameA, {aki("09")}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TElX509Certificate certificate;
    Load(certificate, With([&](auto& p) { p.issuer = c.issuer, p.subject = c.subject, p.extensions = c.extensions; }).Build());
    // Names are compared ignoring attribute order but counting repeats. Key identifiers decide
    // only when both are present: an authority key identifier on its own leaves the answer to the
    // names.
    EXPECT_EQ(certificate.IsSelfSigned(), c.selfSigned);
  }
}

// The RSA key's forms: a plain SEQUENCE of two INTEGERs, and others that the
// DER reader loads (or refuses) as well. The key object shows what was read.
TEST(X509Certificate, RsaKeyForms) {
  const auto keyInfo = [](const char* key) {
    // The key goes into a BIT STRING after a 00 unused-bits octet, as in a normal subject public
    // key.
    return DerSequence({AlgorithmIdentifier(kRsaEncryption), DerElement(0x03, Concat({Hex("00"), Hex(key)}))});
  };
  const struct {
    const char* name;
    const char* key;
    const char* modulus;  // empty: the load fails
  } cases[] = {
      {"short lengths", "30 07 02 02 00 C3 02 01 03", "00C3"},
      {"long-form lengths", "30 81 09 02 82 00 02 00 C3 02 01 03", "00C3"},
      {"an empty INTEGER", "30 05 02 00 02 01 03", "00"},
      {"the SEQUENCE in the indefinite form", "30 80 02 02 00 C3 02 01 03 00 00", "00C3"},
      {"an octet after the SEQUENCE", "30 07 02 02 00 C3 02 01 03 05", ""},
      {"an element after the SEQUENCE", "30 07 02 02 00 C3 02 01 03 05 00", ""},
      {"three INTEGERs", "30 0A 02 02 00 C3 02 01 03 02 01 01", ""},
      {"an OCTET STRING for the exponent", "30 07 02 02 00 C3 04 01 03", ""},
      {"an INTEGER longer than the SEQUENCE", "30 07 02 02 00 C3 02 02 03", ""},
      {"a length of nine octets", "30 89 00 00 00 00 00 00 00 00 07 02 02 00 C3 02 01 03", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TElX509Certificate certificate;
    const Bytes der = With([&](auto& p) { p.publicKeyInfo = keyInfo(c.key); }).Build();
    // An empty expected modulus marks a key the load must refuse.
    if (std::string(c.modulus).empty()) {
      EXPECT_THROW(Load(certificate, der), EElCertificateError);
      continue;
    }
    ASSERT_NO_THROW(Load(certificate, der));
    const auto* key = dynamic_cast<const TElRSAKeyMaterial*>(certificate.PublicKeyMaterial());
    ASSERT_NE(key, nullptr);
    // The modulus keeps its encoded octets, leading 00 included, and an empty INTEGER reads as
    // "00".
    EXPECT_EQ(ToHex(key->Modulus), c.modulus);
    EXPECT_EQ(ToHex(key->PublicExponent), "03");
  }
}

// The issuer and the extensions are filled when first asked for: what is
// shown always belongs to the latest load, asked for or not in between, and
// readers on several threads at once see the same.
TEST(X509Certificate, IssuerAndExtensionsFollowTheLatestLoad) {
  const Bytes ski = Extension(kSubjectKeyId, Hex("04 01 07"));
  const Bytes first = With([&](auto& p) {
                        p.issuer = Name({Attribute(kCommonName, Printable("First CA"))});
                        p.extensions = {ski};
                      }).Build();
  const Bytes second = With([&](auto& p) {
                         p.issuer = Name({Attribute(kCommonName, Printable("Second CA"))});
                         p.extensions = {Extension(kKeyUsage, Hex("03 02 05 A0"), true)};
                       }).Build();
  // With askFirst, the issuer and extensions are filled from the first load before the second.
  // Either way, the second load must be what readers see.
  for (const bool askFirst : {false, true}) {
    SCOPED_TRACE(askFirst ? "asked after the first load" : "not asked after the first load");
    TElX509Certificate c;
    Load(c, first);
    if (askFirst) {
      EXPECT_EQ(c.IssuerRecord().commonName, "First CA");
      EXPECT_EQ(c.Extensions().Included, static_cast<std::uint32_t>(kExtSubjectKeyIdentifier));
    }
    Load(c, second);
    std::vector<std::thread> readers;
    std::vector<std::string> issuers(4);
    std::vector<std::uint32_t> included(4);
    // Four threads ask for the extensions and the issuer together right after the second load, so
    // they may all reach the first fill at once.
    for (std::size_t i = 0; i < issuers.size(); ++i) {
      readers.emplace_back([&, i] {
        included[i] = c.Extensions().Included;
        // Any list other than the single attribute records an empty string, which fails the check
        // below.
        issuers[i] = c.IssuerRDN().Count() == 1 ? c.IssuerRecord().commonName : "";
      });
    }
    for (std::thread& reader : readers) reader.join();
    for (std::size_t i = 0; i < issuers.size(); ++i) {
      EXPECT_EQ(issuers[i], "Second CA");
      EXPECT_EQ(included[i], static_cast<std::uint32_t>(kExtKeyUsage));
    }
    EXPECT_TRUE(c.Extensions().KeyUsage.Critical);
  }
}

TEST(X509Certificate, SaveEncoded) {
  const Bytes der = CertificateParts().Build();
  TElX509Certificate c;
  Load(c, Text(Base64Lines(der)));
  std::uint16_t size = 10;
  // A null buffer returns false and sets size to the octets needed; the 10 passed in is
  // overwritten.
  EXPECT_FALSE(c.SaveEncoded(nullptr, size));
  EXPECT_EQ(size, der.size());
  Bytes saved(size + 5);
  size = static_cast<std::uint16_t>(saved.size());
  // A buffer larger than needed is accepted, and size comes back as the octets written, even
  // though the certificate was loaded from Base64 text.
  EXPECT_TRUE(c.SaveEncoded(saved.data(), size));
  EXPECT_EQ(size, der.size());
  EXPECT_EQ(Bytes(saved.begin(), saved.begin() + size), der) << "the DER octets, not the text";

  TElX509Certificate empty;
  size = 0;
  // A certificate with nothing loaded needs no octets, so even a null buffer succeeds.
  EXPECT_TRUE(empty.SaveEncoded(nullptr, size));
  EXPECT_EQ(size, 0);
}

TEST(X509Certificate, CopyIntoAndAssignTo) {
  TElX509Certificate source;
  Load(source, CertificateParts().Build());
  source.StoreName = "My";
  source.StoreKeyAttached = 1;
  bool released = false;
  // The shared record points at the local flag, and its deleter sets the flag, so the test sees
  // when the last key holding the record lets it go.
  source.PublicKeyMaterial()->AttachStoreRecord(std::shared_ptr<const void>(&released, [](const void* flag) {
    *static_cast<bool*>(const_cast<void*>(flag)) = true;
  }));

  TElX509Certificate withKey;
  // With true, the store fields and the record are copied. The key object itself is a new clone
  // that shares the record.
  source.CopyInto(&withKey, true);
  EXPECT_EQ(withKey.FingerprintSHA1(), source.FingerprintSHA1());
  EXPECT_EQ(withKey.StoreName, "My");
  EXPECT_EQ(withKey.StoreKeyAttached, 1);
  ASSERT_NE(withKey.PublicKeyMaterial(), nullptr);
  EXPECT_NE(withKey.PublicKeyMaterial(), source.PublicKeyMaterial()) << "a clone";
  EXPECT_EQ(withKey.PublicKeyMaterial()->StoreRecord(), &released);

  TElX509Certificate withoutKey;
  // With false, StoreKeyAttached is 0 and the cloned key has no record, while the source still has
  // one.
  source.CopyInto(&withoutKey, false);
  EXPECT_EQ(withoutKey.StoreKeyAttached, 0);
  ASSERT_NE(withoutKey.PublicKeyMaterial(), nullptr);
  EXPECT_EQ(withoutKey.PublicKeyMaterial()->StoreRecord(), nullptr) << "public only";
  EXPECT_EQ(source.PublicKeyMaterial()->StoreRecord(), &released) << "the source keeps its record";

  TElX509Certificate assigned;
  // AssignTo keeps StoreKeyAttached, as CopyInto with true does.
  source.AssignTo(&assigned);
  EXPECT_EQ(assigned.StoreKeyAttached, 1);
  EXPECT_EQ(assigned.SubjectRecord().commonName, "Ana Test 12345678Z");

  // Nothing happens without an encoding or a destination.
  TElX509Certificate empty, untouched;
  Load(untouched, CertificateParts().Build());
  // Copying from a certificate with nothing loaded leaves the destination as it was.
  empty.CopyInto(&untouched, true);
  EXPECT_EQ(untouched.SubjectRecord().commonName, "Ana Test 12345678Z");
  source.CopyInto(nullptr, true);
  // Neither a null destination nor the source itself changes anything.
  source.CopyInto(&source, true);
  EXPECT_EQ(source.SubjectRecord().commonName, "Ana Test 12345678Z") << "a copy into itself";

  TElRelativeDistinguishedName name;
  try {
    source.AssignTo(&name);
    ADD_FAILURE() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "Can not assign TElX509Certificate to TElRelativeDistinguishedName");
  }
  EXPECT_THROW(source.AssignTo(nullptr), EConvertError);

  // Every load drops the key object (an empty input then fails).
  for (TElX509Certificate* holder : {&withKey, &withoutKey, &assigned, &source}) {
    // Every load drops the key object first, even one that then fails on empty input. Once the
    // holders sharing the record have dropped theirs, the deleter runs.
    EXPECT_THROW(holder->LoadEncoded(nullptr, 0), EElCertificateError);
  }
  EXPECT_TRUE(released) << "the record goes with the last key holding it";
}

TEST(X509Certificate, KeyKinds) {
  const Bytes kInt = Hex("02 01 05");
  // The three INTEGERs become the key's P, Q and G, as the last check shows.
  const Bytes dssParms = DerSequence({Hex("02 01 17"), Hex("02 01 0B"), Hex("02 01 02")});
  auto keyInfo = [](const Bytes& algorithm, const Bytes& key) {
    return DerSequence({algorithm, DerElement(0x03, Concat({Hex("00"), key}))});
  };
  // An RSA-PSS parameters SEQUENCE with only [2], the salt length, set to 0x20, which is 32.
  const Bytes pssParameters = DerSequence({DerElement(0xA2, Hex("02 01 20"))});
  const struct {
    const char* name;
    Bytes keyInfo;
    std::int32_t kind;
    const char* keyClass;
    const char* publicKey;
  } cases[] = {
      {"RSA-PSS without restrictions", keyInfo(DerSequence({DerOid(Hex("2A 86 48 86 F7 0D 01 01 0A"))}), DerSequence({kInt, kInt})),
       kKindRSAPSS, "TElRSAKeyMaterial", "3006020105020105"},
      {"RSA-PSS with a salt length",
       keyInfo(DerSequence({DerOid(Hex("2A 86 48 86 F7 0D 01 01 0A")), pssParameters}), DerSequence({kInt, kInt})), kKindRSAPSS,
       "TElRSAKeyMaterial", "3006020105020105"},
      {"RSA-OAEP", keyInfo(DerSequence({DerOid(Hex("2A 86 48 86 F7 0D 01 01 07")), DerNull()}), DerSequence({kInt, kInt})),
       kKindRSAOAEP, "TElRSAKeyMaterial", "3006020105020105"},
      {"DSA", keyInfo(DerSequence({DerOid(Hex("2A 86 48 CE 38 04 01")), dssParms}), Hex("02 01 09")), kKindDSA, "TElDSAKeyMaterial",
       "020109"},
      {"DSA with inherited parameters", keyInfo(DerSequence({DerOid(Hex("2A 86 48 CE 38 04 01"))}), Hex("02 01 09")), kKindDSA,
       "TElDSAKeyMaterial", "020109"},
      {"DH", keyInfo(DerSequence({DerOid(Hex("2A 86 48 CE 3E 02 01")), dssParms}), Hex("02 01 09")), kKindDH, "TElDHKeyMaterial",
       "020109"},
      {"EC on a named curve", keyInfo(DerSequence({DerOid(Hex("2A 86 48 CE 3D 02 01")), DerOid(Hex("2A 86 48 CE 3D 03 01 07"))}), Hex("04 01 02")),
       kKindEC, "TElECKeyMaterial", "040102"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TElX509Certificate certificate;
    Load(certificate, With([&](auto& p) { p.publicKeyInfo = c.keyInfo; }).Build());
    EXPECT_EQ(certificate.PublicKeyAlgorithm(), c.kind);
    ASSERT_NE(certificate.PublicKeyMaterial(), nullptr);
    // The algorithm identifier chooses both the kind code and the key material class.
    // PublicKeyBytes is the BIT STRING content after the unused-bits octet.
    EXPECT_STREQ(certificate.PublicKeyMaterial()->ClassName(), c.keyClass);
    EXPECT_EQ(ToHex(certificate.PublicKeyBytes()), c.publicKey);
  }

  TElX509Certificate pss;
  // The indices refer to the table above: 1 is RSA-PSS with a salt length, 6 the named curve, and
  // 3 DSA. Reordering the table changes what these checks load.
  Load(pss, With([&](auto& p) { p.publicKeyInfo = cases[1].keyInfo; }).Build());
  EXPECT_EQ(pss.RSAPSSParameters().SaltLength, 32) << "copied into the certificate's holder";
  EXPECT_EQ(dynamic_cast<const TElRSAKeyMaterial&>(*pss.PublicKeyMaterial()).SaltSize, 32);
  TElX509Certificate ec;
  Load(ec, With([&](auto& p) { p.publicKeyInfo = cases[6].keyInfo; }).Build());
  // The curve named in the parameters is kept both in the certificate's ECParameters and in the
  // key object.
  EXPECT_EQ(ToHex(ec.ECParameters().CurveOID), "2A8648CE3D030107");
  EXPECT_EQ(ToHex(dynamic_cast<const TElECKeyMaterial&>(*ec.PublicKeyMaterial()).Curve.CurveOID), "2A8648CE3D030107");
  TElX509Certificate dsa;
  Load(dsa, With([&](auto& p) { p.publicKeyInfo = cases[3].keyInfo; }).Build());
  const auto& dsaKey = dynamic_cast<const TElDSAKeyMaterial&>(*dsa.PublicKeyMaterial());
  // P, Q and G come from the parameters and Y from the key INTEGER: 17, 0B, 02 and 09 concatenated
  // give "170B0209".
  EXPECT_EQ(ToHex(Concat({dsaKey.P, dsaKey.Q, dsaKey.G, dsaKey.Y})), "170B0209");
}

}  // namespace
}  // namespace kwz::x509
