// Certificate extensions: how each recognised type decodes, the shared
// rule for malformed values (critical ones fail), strict mode, unknown
// types, and GeneralNames.

#include <gtest/gtest.h>

#include <string>

#include "certs/x509/certificate_extensions.h"
#include "certs/x509/extension_reader.h"
#include "certs/x509/node_reading.h"
#include "certs/x509/x509_error.h"
#include "tests/certs/x509/x509_test_util.h"

namespace kwz::x509 {
namespace {

using namespace testing;

// Each GeneralName is reduced to "kind:value" text, so a whole list can be compared as one string.
// Each kind prints only its own field.
std::string Describe(const TElGeneralName& n) {
  switch (n.Kind) {
    case TGeneralNameKind::None: return "none";
    case TGeneralNameKind::OtherName: return Cat("other:", ToHex(n.OtherNameType), "=", ToHex(n.OtherNameValue));
    case TGeneralNameKind::RFC822Name: return Cat("email:", n.RFC822Name);
    case TGeneralNameKind::DNSName: return Cat("dns:", n.DNSName);
    case TGeneralNameKind::X400Address: return "x400";
    case TGeneralNameKind::DirectoryName: {
      std::string out = "dir:";
      // Directory names print as hextype=value pairs joined by commas, e.g. "dir:550403=CA" for
      // the kDirName used below.
      for (int i = 0; i < n.DirectoryName.Count(); ++i) {
        out += Cat(i ? "," : "", ToHex(n.DirectoryName.Types(i)), "=", n.DirectoryName.Values(i));
      }
      return out;
    }
    case TGeneralNameKind::EdiPartyName: return Cat("edi:", n.EdiNameAssigner, "/", n.EdiPartyName);
    case TGeneralNameKind::UniformResourceIdentifier: return Cat("uri:", n.UniformResourceIdentifier);
    case TGeneralNameKind::IPAddress: return Cat("ip:", n.IPAddress);
    case TGeneralNameKind::RegisteredID: return Cat("rid:", ToHex(n.RegisteredID));
  }
  // Reached only if Kind holds a value outside the listed enumerators.
  return "?";
}

// Names are joined with spaces inside brackets, so an empty list prints as "[]".
std::string Describe(const TElGeneralNames& names) {
  std::string out = "[";
  for (int i = 0; i < names.Count(); ++i) out += Cat(i ? " " : "", Describe(names.Names(i)));
  out += "]";
  return out;
}

// Joins the names of the set flags with commas. When none is set the result is empty, which is why
// "ku " with a trailing space means no bits.
std::string Flags(std::initializer_list<std::pair<bool, const char*>> flags) {
  std::string out;
  for (const auto& [set, name] : flags) {
    if (set) out += Cat(out.empty() ? "" : ",", name);
  }
  return out;
}

// std::to_string prints doubles with six decimals, hence "45658.500000" in the pkup rows. Bools
// print as 1 or 0.
template <typename T>
std::string Number(T value) {
  return std::to_string(value);
}

// The decoded fields of every extension the container holds.
std::string Describe(const TElCertificateExtensions& e) {
  // Each part is gated by its Included bit, so a non-critical extension whose value failed still
  // appears, with whatever its fields hold (e.g. "ski "). Parts appear in this fixed order, not in
  // reading order, with unknown types last.
  std::string out;
  // Parts are joined with " | ", so several extensions in one container read as one string.
  auto add = [&out](const std::string& text) { out += Cat(out.empty() ? "" : " | ", text); };
  const std::uint32_t in = e.Included;
  if (in & kExtAuthorityKeyIdentifier) {
    const auto& x = e.AuthorityKeyIdentifier;
    add(Cat("aki key=", ToHex(x.KeyIdentifier), " issuer=", Describe(x.AuthorityCertIssuer), " serial=",
            ToHex(x.AuthorityCertSerial)));
  }
  if (in & kExtSubjectKeyIdentifier) add(Cat("ski ", ToHex(e.SubjectKeyIdentifier.KeyIdentifier)));
  if (in & kExtKeyUsage) {
    const auto& k = e.KeyUsage;
    add(Cat("ku ", Flags({{k.DigitalSignature, "dS"}, {k.NonRepudiation, "nR"}, {k.KeyEncipherment, "kE"},
                          {k.DataEncipherment, "dE"}, {k.KeyAgreement, "kA"}, {k.KeyCertSign, "cert"},
                          {k.CRLSign, "crl"}, {k.EncipherOnly, "eO"}, {k.DecipherOnly, "dO"}})));
  }
  if (in & kExtPrivateKeyUsagePeriod) {
    add(Cat("pkup ", Number(e.PrivateKeyUsagePeriod.NotBefore), " ", Number(e.PrivateKeyUsagePeriod.NotAfter)));
  }
  if (in & kExtCertificatePolicies) {
    std::string text = "policies";
    for (const auto& p : e.CertificatePolicies.Policies) {
      // cps= is always printed, so "{cps=}" marks a policy with no CPS qualifier.
      text += Cat(" ", ToHex(p->PolicyIdentifier), "{cps=", p->CPSURI);
      if (p->HasUserNotice) {
        text += Cat(" notice=", p->NoticeOrganization, "/");
        // Every notice number is followed by a comma, giving "1,2," for the numbers 1 and 2.
        for (std::int32_t n : p->NoticeNumbers) text += Cat(Number(n), ",");
        text += Cat("/", p->ExplicitText);
      }
      text += "}";
    }
    add(text);
  }
  if (in & kExtPolicyMappings) {
    std::string text = "mappings";
    for (const auto& m : e.PolicyMappings.Mappings) {
      text += Cat(" ", ToHex(m->IssuerDomainPolicy), ">", ToHex(m->SubjectDomainPolicy));
    }
    add(text);
  }
  if (in & kExtSubjectAlternativeName) add(Cat("san ", Describe(e.SubjectAlternativeName.Content)));
  if (in & kExtIssuerAlternativeName) add(Cat("ian ", Describe(e.IssuerAlternativeName.Content)));
  if (in & kExtBasicConstraints) {
    add(Cat("bc ca=", Number(e.BasicConstraints.CA), " path=", Number(e.BasicConstraints.PathLenConstraint)));
  }
  if (in & kExtNameConstraints) {
    std::string text = "nc";
    // Both subtree lists go through one loop; comparing the pointer to PermittedSubtrees picks the
    // label.
    for (const auto* list : {&e.NameConstraints.PermittedSubtrees, &e.NameConstraints.ExcludedSubtrees}) {
      text += list == &e.NameConstraints.PermittedSubtrees ? " permit" : " exclude";
      for (const auto& c : *list) {
        text += Cat(" ", Describe(c->Base), "(", Number(c->Minimum), ",", Number(c->Maximum), ")");
      }
    }
    add(text);
  }
  if (in & kExtPolicyConstraints) {
    add(Cat("pc ", Number(e.PolicyConstraints.RequireExplicitPolicy), " ", Number(e.PolicyConstraints.InhibitPolicyMapping)));
  }
  if (in & kExtExtendedKeyUsage) {
    const auto& k = e.ExtendedKeyUsage;
    std::string text = Cat("eku ", Flags({{k.ServerAuthentication, "server"}, {k.ClientAuthentication, "client"},
                                          {k.CodeSigning, "code"}, {k.EmailProtection, "email"},
                                          {k.TimeStamping, "time"}, {k.OCSPSigning, "ocsp"}}));
    for (const Bytes& custom : k.CustomUsages) text += Cat(" +", ToHex(custom));
    add(text);
  }
  if (in & kExtCRLDistributionPoints) {
    std::string text = "crl";
    for (const auto& p : e.CRLDistributionPoints.DistributionPoints) {
      text += Cat(" {", Describe(p->Name), " reasons=", Number(p->ReasonFlags), " issuer=", Describe(p->CRLIssuer), "}");
    }
    add(text);
  }
  if (in & kExtAuthorityInformationAccess) {
    std::string text = "aia";
    for (const auto& a : e.AuthorityInformationAccess.AccessDescriptions) {
      text += Cat(" ", ToHex(a->AccessMethod), "=>", Describe(a->AccessLocation));
    }
    add(text);
  }
  if (in & kExtNetscapeCertType) add(Cat("nstype ", Number(e.NetscapeCertType.CertType)));
  // These string extensions print their class name, so the rows check which class each OID is
  // mapped to.
  const std::pair<TExtensionBit, const TElNetscapeString*> strings[] = {
      {kExtNetscapeBaseURL, &e.NetscapeBaseURL},         {kExtNetscapeRevokeURL, &e.NetscapeRevokeURL},
      {kExtNetscapeCARevokeURL, &e.NetscapeCARevokeURL}, {kExtNetscapeRenewalURL, &e.NetscapeRenewalURL},
      {kExtNetscapeCAPolicy, &e.NetscapeCAPolicy},       {kExtNetscapeServerName, &e.NetscapeServerName},
      {kExtNetscapeComment, &e.NetscapeComment},         {kExtCommonName, &e.CommonName}};
  for (const auto& [bit, string] : strings) {
    if (in & bit) add(Cat(string->ClassName(), "=", string->Content));
  }
  if (in & kExtSubjectDirectoryAttributes) {
    std::string text = "sda";
    for (const auto& a : e.SubjectDirectoryAttributes.Attributes) {
      text += Cat(" ", ToHex(a.Type), "=");
      for (const Bytes& v : a.Values) text += Cat(ToHex(v), ",");
    }
    add(text);
  }
  // Unknown types are listed in reading order, with the critical mark and the raw value octets.
  for (const auto& other : e.OtherExtensions) {
    add(Cat("other ", ToHex(other->GetOID()), other->Critical ? " critical " : " ", ToHex(other->GetValue())));
  }
  return out;
}

// Unlike the algorithm test's Ctx, this one takes the whole identifier octet: 0x80 is primitive
// [0] and 0xA0 is constructed [0].
Bytes Ctx(std::uint8_t identifier, const Bytes& content) { return DerElement(identifier, content); }
Bytes Ia5(std::string_view text) { return DerElement(0x16, Text(text)); }

// 2.5.29.n, and the others by name.
Bytes Ext(std::uint8_t n) { return Bytes{0x55, 0x1D, n}; }
// Only the content octets of the OIDs are kept, matching what ReadExtension takes.
const Bytes kAia = Hex("2B 06 01 05 05 07 01 01");
// Netscape(n) puts n as the last arc, e.g. Netscape(13) for the comment extension.
Bytes Netscape(std::uint8_t n) { return Bytes{0x60, 0x86, 0x48, 0x01, 0x86, 0xF8, 0x42, 0x01, n}; }
const Bytes kCaIssuers = Hex("2B 06 01 05 05 07 30 02");

// Extensions one at a time: how each decodes, with and without the critical mark.
TEST(Extensions, Decoding) {
  // The rows show a malformed value throws this message when it is marked critical. A non-critical
  // one keeps its Included bit, with its fields left empty or at defaults.
  const char* kUnrecognized = "Unrecognized critical certificate extension";
  // A Name with one common-name attribute, "CA", which prints as "dir:550403=CA".
  const Bytes kDirName = Name({Attribute(kCommonName, Printable("CA"))});
  // Worked examples from the table: key usage "05 A0" has 5 unused bits, and A0 is 1010 0000,
  // setting bits 0 and 2 ("dS,kE"). CRL reasons "05 60" sets bits 1 and 2, so 2 + 4 = 6. Policy
  // constraints "01 00" reads as 256, and an absent field reads as -1.
  const struct {
    const char* name;
    Bytes oid;
    bool critical;
    // The same expected text serves as the description on success or as what() when an exception
    // is thrown.
    Bytes value;
    const char* expected;  // the description, or the error
  } cases[] = {
      // Key identifiers.
      {"authority key id, [0] primitive", Ext(35), false, DerSequence({Ctx(0x80, Hex("01 02"))}), "aki key=0102 issuer=[] serial="},
      {"authority key id, [0] holding an OCTET STRING", Ext(35), false, DerSequence({Ctx(0xA0, DerOctetString(Hex("03")))}),
       "aki key=03 issuer=[] serial="},
      {"authority key id, issuer and serial reversed", Ext(35), true,
       DerSequence({Ctx(0xA1, Ctx(0xA4, kDirName)), Ctx(0x82, Hex("01 02 03"))}), "aki key= issuer=[dir:550403=CA] serial=030201"},
      {"authority key id, bare Name as issuer", Ext(35), false, DerSequence({Ctx(0xA1, kDirName)}),
       "aki key= issuer=[dir:550403=CA] serial="},
      {"authority key id (2.5.29.1)", Ext(1), false, DerSequence({Ctx(0x80, Hex("09"))}), "aki key=09 issuer=[] serial="},
      {"authority key id, unknown field, critical", Ext(35), true, DerSequence({Ctx(0x83, Hex("09"))}), kUnrecognized},
      {"subject key id", Ext(14), true, DerOctetString(Hex("AB CD")), "ski ABCD"},
      {"subject key id, not an OCTET STRING", Ext(14), false, Hex("02 01 05"), "ski "},
      // Key usage.
      {"key usage 05 A0", Ext(15), true, Hex("03 02 05 A0"), "ku dS,kE"},
      {"key usage, all nine", Ext(15), false, Hex("03 03 07 FF 80"), "ku dS,nR,kE,dE,kA,cert,crl,eO,dO"},
      {"key usage, no bits", Ext(15), false, Hex("03 01 00"), "ku "},
      {"key usage, not a BIT STRING", Ext(15), false, Hex("04 01 A0"), "ku "},
      {"key usage, not a BIT STRING, critical", Ext(15), true, Hex("04 01 A0"), kUnrecognized},
      {"key usage, two elements, critical", Ext(15), true, Hex("03 02 05 A0 05 00"), kUnrecognized},
      {"key usage, does not parse, critical", Ext(15), true, Hex("03 05 00"), kUnrecognized},
      {"key usage, empty value, critical", Ext(15), true, Bytes{}, kUnrecognized},
      // Private key usage period.
      {"private key usage period", Ext(16), false, DerSequence({Ctx(0x80, Text("20250101120000Z")), Ctx(0x81, Text("20350101000000Z"))}),
       "pkup 45658.500000 49310.000000"},
      {"private key usage period, month 13, critical", Ext(16), true, DerSequence({Ctx(0x80, Text("20251301000000Z"))}), kUnrecognized},
      {"private key usage period, month 13", Ext(16), false, DerSequence({Ctx(0x80, Text("20251301000000Z"))}),
       "pkup 0.000000 0.000000"},
      // Policies.
      {"certificate policies with CPS and notice", Ext(32), true,
       DerSequence({DerSequence({DerOid(Hex("2A 03")),
                                 DerSequence({DerSequence({DerOid(Hex("2B 06 01 05 05 07 02 01")), Ia5("http://cps")}),
                                              DerSequence({DerOid(Hex("2B 06 01 05 05 07 02 02")),
                                                           DerSequence({DerSequence({Utf8("Org"), DerSequence({Hex("02 01 01"), Hex("02 01 02")})}),
                                                                        Utf8("Text")})})})}),
                    DerSequence({DerOid(Hex("2A 04"))})}),
       "policies 2A03{cps=http://cps notice=Org/1,2,/Text} 2A04{cps=}"},
      {"certificate policies, CPS not an IA5String, critical", Ext(32), true,
       DerSequence({DerSequence({DerOid(Hex("2A 03")), DerSequence({DerSequence({DerOid(Hex("2B 06 01 05 05 07 02 01")), Utf8("x")})})})}),
       kUnrecognized},
      {"certificate policies, unknown qualifier passed over", Ext(32), true,
       DerSequence({DerSequence({DerOid(Hex("2A 03")), DerSequence({DerSequence({DerOid(Hex("2A 05")), Hex("02 01 01")})})})}),
       "policies 2A03{cps=}"},
      {"policy mappings", Ext(33), false, DerSequence({DerSequence({DerOid(Hex("2A 03")), DerOid(Hex("2A 04"))})}), "mappings 2A03>2A04"},
      {"policy mappings, three OIDs, critical", Ext(33), true,
       DerSequence({DerSequence({DerOid(Hex("2A 03")), DerOid(Hex("2A 04")), DerOid(Hex("2A 05"))})}), kUnrecognized},
      {"policy constraints", Ext(36), true, DerSequence({Ctx(0x80, Hex("00")), Ctx(0x81, Hex("01 00"))}), "pc 0 256"},
      {"policy constraints, one absent", Ext(36), false, DerSequence({Ctx(0x81, Hex("02"))}), "pc -1 2"},
      // Names.
      {"subject alternative name of every kind", Ext(17), false,
       DerSequence({Ctx(0x81, Text("a@b.es")), Ctx(0x82, Text("kwz.es")), Ctx(0xA3, DerSequence({})), Ctx(0xA4, kDirName),
                    Ctx(0xA5, Concat({Ctx(0xA0, Utf8("As")), Ctx(0xA1, Utf8("Party"))})), Ctx(0x86, Text("http://kwz.es/")),
                    Ctx(0x87, Hex("C0 A8 00 01")), Ctx(0x88, Hex("2A 03 04")),
                    Ctx(0xA0, Concat({DerOid(Hex("2B 06 01 04 01 82 37 14 02 03")), Ctx(0xA0, Utf8("upn"))}))}),
       "san [email:a@b.es dns:kwz.es x400 dir:550403=CA edi:As/Party uri:http://kwz.es/ ip:192.168.0.1 rid:2A0304 "
       "other:2B060104018237140203=0C0375706E]"},
      {"subject alternative name, IPv6 as sixteen numbers", Ext(17), false, DerSequence({Ctx(0x87, Hex("20 01 0D B8 00 00 00 00 00 00 00 00 00 00 00 01"))}),
       "san [ip:32.1.13.184.0.0.0.0.0.0.0.0.0.0.0.1]"},
      {"subject alternative name, unknown tag dropped, rest kept", Ext(17), true,
       DerSequence({Ctx(0x81, Text("a@b.es")), Ctx(0x89, Text("?")), Ctx(0x82, Text("kwz.es"))}), "san [email:a@b.es dns:kwz.es]"},
      {"subject alternative name, bare Name dropped", Ext(17), false, DerSequence({kDirName}), "san []"},
      {"issuer alternative name", Ext(18), false, DerSequence({Ctx(0x86, Text("http://ca/"))}), "ian [uri:http://ca/]"},
      {"issuer alternative name, not a SEQUENCE, critical", Ext(18), true, Ctx(0x86, Text("http://ca/")), kUnrecognized},
      {"basic constraints CA", Ext(19), true, DerSequence({asn1::DerBoolean(true)}), "bc ca=1 path=-1"},
      {"basic constraints empty", Ext(19), true, DerSequence({}), "bc ca=0 path=-1"},
      {"basic constraints path length 0", Ext(19), true, DerSequence({asn1::DerBoolean(true), Hex("02 01 00")}), "bc ca=1 path=0"},
      {"basic constraints BOOLEAN 01 is not CA", Ext(19), false, DerSequence({Hex("01 01 01")}), "bc ca=0 path=-1"},
      {"basic constraints, path length of five octets", Ext(19), false, DerSequence({Hex("02 05 01 00 00 00 07")}), "bc ca=0 path=7"},
      {"basic constraints, INTEGER before BOOLEAN, critical", Ext(19), true, DerSequence({Hex("02 01 00"), asn1::DerBoolean(true)}),
       kUnrecognized},
      {"basic constraints (2.5.29.10) of another form, critical", Ext(10), true, DerSequence({Hex("03 02 06 C0")}), kUnrecognized},
      {"name constraints", Ext(30), true,
       DerSequence({Ctx(0xA0, DerSequence({Ctx(0x82, Text("kwz.es")), Ctx(0x80, Hex("01")), Ctx(0x81, Hex("05"))})),
                    Ctx(0xA1, DerSequence({Ctx(0x87, Hex("0A 00 00 00 FF 00 00 00"))}))}),
       "nc permit dns:kwz.es(1,5) exclude ip:10.0.0.0.255.0.0.0(0,-1)"},
      {"name constraints, base not a GeneralName, critical", Ext(30), true, DerSequence({Ctx(0xA0, DerSequence({Ctx(0x89, Text("x"))}))}),
       kUnrecognized},
      // Key purposes.
      {"extended key usage", Ext(37), true,
       DerSequence({DerOid(Hex("2B 06 01 05 05 07 03 01")), DerOid(Hex("2B 06 01 05 05 07 03 02")), DerOid(Hex("2B 06 01 05 05 07 03 03")),
                    DerOid(Hex("2B 06 01 05 05 07 03 04")), DerOid(Hex("2B 06 01 05 05 07 03 08")), DerOid(Hex("2B 06 01 05 05 07 03 09")),
                    DerOid(Hex("2B 06 01 05 05 07 03 11"))}),
       "eku server,client,code,email,time,ocsp +2B06010505070311"},
      {"extended key usage, non-OID element passed over", Ext(37), false,
       DerSequence({Hex("02 01 01"), DerOid(Hex("2B 06 01 05 05 07 03 04"))}), "eku email"},
      {"extended key usage, non-OID element, critical", Ext(37), true, DerSequence({Hex("02 01 01"), DerOid(Hex("2B 06 01 05 05 07 03 04"))}),
       kUnrecognized},
      // Where to look.
      {"CRL distribution points", Ext(31), true,
       DerSequence({DerSequence({Ctx(0xA0, Ctx(0xA0, Ctx(0x86, Text("http://crl/")))), Ctx(0x81, Hex("05 60")), Ctx(0xA2, Ctx(0xA4, kDirName))}),
                    DerSequence({Ctx(0xA0, Ctx(0xA1, Attribute(kCommonName, Printable("R"))))})}),
       "crl {[uri:http://crl/] reasons=6 issuer=[dir:550403=CA]} {[dir:550403=R] reasons=0 issuer=[]}"},
      {"CRL distribution points, unknown field, critical", Ext(31), true, DerSequence({DerSequence({Ctx(0x83, Hex("00"))})}), kUnrecognized},
      {"authority information access", kAia, true,
       DerSequence({DerSequence({DerOid(kCaIssuers), Ctx(0x86, Text("http://ca.crt"))})}), "aia 2B06010505073002=>uri:http://ca.crt"},
      {"authority information access, location not a GeneralName, critical", kAia, true,
       DerSequence({DerSequence({DerOid(kCaIssuers), Ctx(0x89, Text("x"))})}), kUnrecognized},
      // Netscape.
      {"Netscape certificate type", Netscape(1), false, Hex("03 02 00 F7"), "nstype 127"},
      {"Netscape certificate type SSL server", Netscape(1), false, Hex("03 02 06 40"), "nstype 2"},
      {"Netscape comment, IA5String", Netscape(13), true, Ia5("hello"), "TElNetscapeComment=hello"},
      {"Netscape base URL, PrintableString", Netscape(2), false, Printable("http"), "TElNetscapeBaseURL=http"},
      {"Netscape SSL server name, VisibleString", Netscape(12), false, DerElement(0x1A, Text("srv")), "TElNetscapeServerName=srv"},
      {"Netscape comment, UTF8String read as empty", Netscape(13), true, Utf8("x"), "TElNetscapeComment="},
      {"Netscape renewal URL, two strings read as empty", Netscape(7), true, Concat({Ia5("a"), Ia5("b")}), "TElNetscapeRenewalURL="},
      {"Netscape CA policy URL, does not parse, critical", Netscape(8), true, Hex("16 05 61"), kUnrecognized},
      {"Netscape revocation URLs", Netscape(3), false, Ia5("r"), "TElNetscapeRevokeURL=r"},
      {"Netscape CA revocation URL", Netscape(4), false, Ia5("c"), "TElNetscapeCARevokeURL=c"},
      {"common name as an extension", Hex("55 04 03"), false, Printable("CN"), "TElCommonName=CN"},
      // Subject directory attributes never fail.
      {"subject directory attributes", Ext(9), true,
       DerSequence({DerSequence({DerOid(Hex("2B 06 01 05 05 07 09 01")), DerSet({GeneralizedTime("19800101000000Z")})}),
                    DerSequence({DerOid(Hex("2A 03"))}), DerSequence({DerOid(Hex("2A 04")), DerSet({Printable("a"), Printable("b")})})}),
       "sda 2B06010505070901=180F31393830303130313030303030305A, 2A04=130161,130162,"},
      {"subject directory attributes, does not parse, critical", Ext(9), true, Hex("30 05"), "sda"},
      // Other types.
      {"unknown type, critical", Hex("2A 03 04"), true, Hex("05 00"), "other 2A0304 critical 0500"},
      {"unknown type, value not DER", Hex("2A 03 04"), false, Hex("FF"), "other 2A0304 FF"},
  };
  // Each row gets a fresh container and a non-strict reader, so Included bits do not carry over
  // and only the critical rule can reject.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TElCertificateExtensions extensions;
    TElExtensionReader reader(extensions, false);
    try {
      // ReadExtension takes the OID's content octets, the critical flag and the raw extension
      // value octets.
      reader.ReadExtension(c.oid, c.critical, c.value);
      EXPECT_EQ(Describe(extensions), c.expected);
    } catch (const EElCertificateError& e) {
      // If the read throws, its message must equal the expected text; a row expecting a
      // description then fails here.
      EXPECT_STREQ(e.what(), c.expected);
    }
  }
}

// A strict reader refuses the rows marked strict when they are flagged critical. Rows marked false
// are accepted as critical either way.
TEST(Extensions, StrictMode) {
  const struct {
    const char* name;
    Bytes oid;
    Bytes value;
    bool strict;  // must not be marked critical in strict mode
  } cases[] = {
      {"authority key id", Ext(35), DerSequence({}), true},
      {"authority key id (2.5.29.1)", Ext(1), DerSequence({}), true},
      {"subject key id", Ext(14), DerOctetString(Hex("01")), true},
      {"policy mappings", Ext(33), DerSequence({}), true},
      {"authority information access", kAia, DerSequence({}), true},
      {"key usage", Ext(15), Hex("03 02 05 A0"), false},
      {"basic constraints", Ext(19), DerSequence({}), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row is read with both settings of the reader.
    for (bool strictReader : {false, true}) {
      TElCertificateExtensions extensions;
      TElExtensionReader reader(extensions, strictReader);
      try {
        reader.ReadExtension(c.oid, true, c.value);
        EXPECT_FALSE(strictReader && c.strict);
      } catch (const EElCertificateError& e) {
        EXPECT_TRUE(strictReader && c.strict);
        EXPECT_STREQ(e.what(), "Non-critical extension is marked as critical");
        // The extension's bit is already set when the refusal is thrown, so the container is not
        // left untouched.
        EXPECT_NE(extensions.Included, 0u) << "the bit is set before the refusal";
      }
      // The same reader then reads the value as non-critical, and it must not throw; an exception
      // here fails the whole test.
      reader.ReadExtension(c.oid, false, c.value);  // never refused when not critical
    }
  }
}

// A known type read twice keeps only the later value, while each unknown OID adds its own entry to
// OtherExtensions.
TEST(Extensions, RecurringTypesAndClearing) {
  TElCertificateExtensions extensions;
  TElExtensionReader reader(extensions, false);
  reader.ReadExtension(Ext(14), false, DerOctetString(Hex("01")));
  reader.ReadExtension(Hex("2A 03"), true, Hex("05 00"));
  reader.ReadExtension(Ext(14), false, DerOctetString(Hex("02")));
  reader.ReadExtension(Hex("2A 04"), false, Hex("05 00"));
  EXPECT_EQ(Describe(extensions), "ski 02 | other 2A03 critical 0500 | other 2A04 0500") << "the last one wins";
  // The known-type member takes its OID from the read, so GetOID returns the extension's OID.
  EXPECT_EQ(extensions.SubjectKeyIdentifier.GetOID(), Ext(14));

  // Clear resets Included, drops the unknown entries, and empties both the decoded fields and the
  // stored raw value.
  extensions.Clear();
  EXPECT_EQ(extensions.Included, 0u);
  EXPECT_TRUE(extensions.OtherExtensions.empty());
  EXPECT_TRUE(extensions.SubjectKeyIdentifier.KeyIdentifier.empty());
  EXPECT_TRUE(extensions.SubjectKeyIdentifier.GetValue().empty());
}

// Known and unknown types alike keep the OID and the raw value, so SaveToTag writes back the same
// Extension SEQUENCE with critical TRUE.
TEST(Extensions, ValueAndOidKeptForWritingBack) {
  const struct {
    const char* name;
    Bytes oid;
    Bytes value;
  } cases[] = {
      {"subject alternative name", Ext(17), DerSequence({Ctx(0x82, Text("kwz.es"))})},
      {"issuer alternative name", Ext(18), DerSequence({Ctx(0x82, Text("kwz.es"))})},
      {"basic constraints (2.5.29.10)", Ext(10), DerSequence({})},
      {"Netscape comment", Netscape(13), Ia5("hello")},
      {"unknown", Hex("2A 03"), Hex("05 00")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TElCertificateExtensions extensions;
    TElExtensionReader(extensions, false).ReadExtension(c.oid, true, c.value);
    // Unknown types live in OtherExtensions; for the known OIDs the ifs below switch to the fixed
    // member instead.
    const TElCustomExtension* extension = extensions.OtherExtensions.empty() ? nullptr : extensions.OtherExtensions[0].get();
    if (c.oid == Ext(17)) extension = &extensions.SubjectAlternativeName;
    if (c.oid == Ext(18)) extension = &extensions.IssuerAlternativeName;
    if (c.oid == Ext(10)) extension = &extensions.BasicConstraints;
    if (c.oid == Netscape(13)) extension = &extensions.NetscapeComment;
    ASSERT_NE(extension, nullptr);
    asn1::TElASN1ConstrainedTag node;
    // SaveToTag adds the extension as a child of node, and the encoding of that child is compared
    // with the input rebuilt as an Extension.
    extension->SaveToTag(node);
    EXPECT_EQ(ToHex(der::Encoding(*node.ChildAt(0))), ToHex(DerSequence({DerOid(c.oid), asn1::DerBoolean(true), DerOctetString(c.value)})));
  }
}

// RejectIfCritical does nothing while Critical is false, as it is on a new extension, and throws
// once Critical is true.
TEST(Extensions, RejectIfCritical) {
  TElCustomExtension extension;
  extension.RejectIfCritical();
  extension.Critical = true;
  try {
    extension.RejectIfCritical();
    ADD_FAILURE() << "no error";
  } catch (const EElCertificateError& e) {
    EXPECT_STREQ(e.what(), "Unrecognized critical certificate extension");
  }
}

}  // namespace
}  // namespace kwz::x509
