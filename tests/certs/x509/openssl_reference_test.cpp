// Our decoding against OpenSSL's: for every certificate of the system's CA
// bundle and for certificates made here with OpenSSL in varied forms, both
// must read the same version, serial number, algorithms, name fields,
// dates, extension types with their critical flags, and SHA-1 fingerprint.
// Certificates that our rules refuse while OpenSSL reads them are listed in
// kExpectedRefusals with the rule that refuses them; any other refusal, and
// any listed certificate that loads, fails the test.

#include <gtest/gtest.h>

#include <openssl/bio.h>
#include <openssl/conf.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "certs/x509/algorithm_identifier.h"
#include "certs/x509/certificate_extensions.h"
#include "certs/x509/tbs_certificate.h"
#include "certs/x509/x509_certificate.h"
#include "runtime/exception.h"
#include "tests/certs/x509/x509_test_util.h"

namespace kwz::x509 {
namespace {

using testing::Cat;
using testing::ToHex;

// The system bundle is read as a series of PEM certificates. The CaBundle test requires more than
// 100 of them.
constexpr const char* kBundle = "/etc/ssl/certs/ca-certificates.crt";

// Adapts an OpenSSL free function to a unique_ptr deleter, so each handle is released on every
// return path, including failed assertions.
template <typename T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* p) const { Free(p); }
};
using X509Ptr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using KeyContextPtr = std::unique_ptr<EVP_PKEY_CTX, Deleter<EVP_PKEY_CTX, EVP_PKEY_CTX_free>>;

Bytes DerOf(X509* certificate) {
  unsigned char* der = nullptr;
  const int length = i2d_X509(certificate, &der);
  // i2d_X509 returns a negative length on failure; clamping to zero yields empty octets, which
  // Compare rejects.
  Bytes octets(der, der + std::max(length, 0));
  OPENSSL_free(der);
  return octets;
}

Bytes OidOctets(const ASN1_OBJECT* object) {
  const unsigned char* data = OBJ_get0_data(object);
  return Bytes(data, data + OBJ_length(object));
}

// Days of the proleptic Gregorian calendar from 30 December 1899.
long long DaysFrom18991230(long long year, long long month, long long day) {
  // Counts January and February as the last months of the previous year, so a leap day falls at
  // the end of the counted year. For example, 1970-01-01 is treated as month 11 of 1969.
  year -= month <= 2;
  // Floor division for negative years, so each 400-year era starts on the same weekday and leap
  // pattern.
  const long long era = (year >= 0 ? year : year - 399) / 400;
  const long long yearOfEra = year - era * 400;
  // Maps March to 0 through February to 11, then gives the day of that shifted year. For January 1
  // the month index is 10, so (153 × 10 + 2) / 5 = 306.
  const long long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // 719468 rebases the count to 1970-01-01, and 25569 moves it to 1899-12-30. Tracing 1970-01-01:
  // era 4, yearOfEra 369, dayOfEra 135080; 4 × 146097 + 135080 − 719468 = 0, so the result is
  // 25569.
  return era * 146097 + dayOfEra - 719468 + 25569;
}

// What both readers say about one certificate, in one comparable shape.
struct Reading {
  int version = 0;
  Bytes serial;
  // Set when the serial's first content octet has its top bit set and a 0x00 was put in front.
  // Describe shows it as a "+" after the serial.
  bool serialAdjusted = false;
  Bytes signatureAlgorithm;
  Bytes tbsSignatureAlgorithm;
  std::vector<std::string> issuer;  // the seven record fields
  std::vector<std::string> subject;
  // Whole seconds on both sides. FromOurs rounds its fractional day values, so floating-point
  // error does not cause a mismatch.
  long long notBefore = 0;  // seconds since 30 December 1899
  long long notAfter = 0;
  // Sorted because the two readers list extensions in different orders. FromOurs lists fixed bits
  // first, then the others.
  std::vector<std::string> extensions;  // "<oid hex> <critical>", sorted
  Bytes sha1;

  // All fields are joined into one multi-line string, so a failed EXPECT_EQ in Compare prints
  // every difference at once.
  std::string Describe() const {
    std::string out = Cat("v", std::to_string(version), " serial=", ToHex(serial), serialAdjusted ? "+" : "", " sig=",
                          ToHex(signatureAlgorithm), " tbs=", ToHex(tbsSignatureAlgorithm), "\nissuer:");
    for (const std::string& field : issuer) out += Cat(" [", field, "]");
    out += "\nsubject:";
    for (const std::string& field : subject) out += Cat(" [", field, "]");
    out += Cat("\nvalidity: ", std::to_string(notBefore), " ", std::to_string(notAfter), "\nextensions:");
    for (const std::string& extension : extensions) out += Cat(" ", extension);
    out += Cat("\nsha1: ", ToHex(sha1));
    return out;
  }
};

// The seven record fields, each from the last attribute of its type.
std::vector<std::string> OpenSslNameFields(const X509_NAME* name) {
  std::vector<std::string> fields;
  for (int nid : {NID_countryName, NID_stateOrProvinceName, NID_localityName, NID_organizationName,
                  NID_organizationalUnitName, NID_commonName, NID_pkcs9_emailAddress}) {
    int last = -1;
    // X509_NAME_get_index_by_NID searches after the given index, so the loop walks every entry of
    // the type and keeps the last. This matches the rule that the last attribute of a type wins.
    for (int at = -1; (at = X509_NAME_get_index_by_NID(name, nid, at)) >= 0;) last = at;
    std::string text;
    if (last >= 0) {
      const ASN1_STRING* value = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, last));
      // Only BMPString is converted to UTF-8, as the record does. Other string types are copied
      // octet for octet, so a TeletexString such as "Getaf\xE9" keeps its single-octet letter.
      if (ASN1_STRING_type(value) == V_ASN1_BMPSTRING) {
        unsigned char* utf8 = nullptr;
        const int length = ASN1_STRING_to_UTF8(&utf8, value);
        text.assign(reinterpret_cast<char*>(utf8), static_cast<std::size_t>(std::max(length, 0)));
        OPENSSL_free(utf8);
      } else {
        text.assign(reinterpret_cast<const char*>(ASN1_STRING_get0_data(value)), static_cast<std::size_t>(ASN1_STRING_length(value)));
      }
    }
    // A type that is absent still pushes an empty string, so both vectors always have seven
    // entries in the same order.
    fields.push_back(text);
  }
  return fields;
}

long long OpenSslSeconds(const ASN1_TIME* time) {
  struct tm t {};
  EXPECT_EQ(ASN1_TIME_to_tm(time, &t), 1);
  // tm_year counts from 1900 and tm_mon from 0. The result is seconds from 30 December 1899, the
  // same scale FromOurs builds from NotBefore() × 86400.
  return DaysFrom18991230(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday) * 86400 + t.tm_hour * 3600 + t.tm_min * 60 + t.tm_sec;
}

Reading FromOpenSsl(X509* certificate) {
  Reading r;
  // OpenSSL stores the version zero-based, so v1 is 0. Adding 1 gives the 1 to 3 that Version()
  // reports.
  r.version = static_cast<int>(X509_get_version(certificate)) + 1;
  unsigned char* der = nullptr;
  const int length = i2d_ASN1_INTEGER(X509_get0_serialNumber(certificate), &der);
  // Skips the DER tag and length octets to keep only the INTEGER content. A short-form length
  // (below 0x80) takes one octet; a long form 0x8n is followed by n more octets.
  const int header = der[1] < 0x80 ? 2 : 2 + (der[1] & 0x7F);
  r.serial.assign(der + header, der + length);
  OPENSSL_free(der);
  // A negative serial such as −5 encodes as the single octet FB. It becomes 00 FB with
  // serialAdjusted set, which is what SerialNumber() and SerialNumberAdjusted() must report for
  // the readings to match.
  if (r.serial[0] >= 0x80) {
    r.serial.insert(r.serial.begin(), 0x00);
    r.serialAdjusted = true;
  }
  const X509_ALGOR* outer = nullptr;
  // Takes the signatureAlgorithm outside the TBSCertificate. The one inside is read separately
  // below, so a reader that confuses the two shows a difference.
  X509_get0_signature(nullptr, &outer, certificate);
  const ASN1_OBJECT* oid = nullptr;
  X509_ALGOR_get0(&oid, nullptr, nullptr, outer);
  r.signatureAlgorithm = OidOctets(oid);
  X509_ALGOR_get0(&oid, nullptr, nullptr, X509_get0_tbs_sigalg(certificate));
  r.tbsSignatureAlgorithm = OidOctets(oid);
  r.issuer = OpenSslNameFields(X509_get_issuer_name(certificate));
  r.subject = OpenSslNameFields(X509_get_subject_name(certificate));
  r.notBefore = OpenSslSeconds(X509_get0_notBefore(certificate));
  r.notAfter = OpenSslSeconds(X509_get0_notAfter(certificate));
  for (int i = 0; i < X509_get_ext_count(certificate); ++i) {
    const X509_EXTENSION* extension = X509_get_ext(certificate, i);
    // Each extension becomes its OID content octets in hex plus " critical" or " -", the same form
    // FromOurs builds.
    r.extensions.push_back(Cat(ToHex(OidOctets(X509_EXTENSION_get_object(const_cast<X509_EXTENSION*>(extension)))),
                               X509_EXTENSION_get_critical(extension) ? " critical" : " -"));
  }
  std::sort(r.extensions.begin(), r.extensions.end());
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digestLength = 0;
  // SHA-1 over the whole DER certificate, compared with our FingerprintSHA1.
  X509_digest(certificate, EVP_sha1(), digest, &digestLength);
  r.sha1.assign(digest, digest + digestLength);
  return r;
}

// Same field order as OpenSslNameFields, so the vectors compare position by position.
std::vector<std::string> OurNameFields(const TElNameRecord& record) {
  return {record.countryName,      record.stateOrProvinceName, record.localityName, record.organizationName,
          record.organizationalUnitName, record.commonName,   record.emailAddress};
}

Reading FromOurs(const TElX509Certificate& c) {
  Reading r;
  r.version = c.Version();
  r.serial = c.SerialNumber();
  r.serialAdjusted = c.SerialNumberAdjusted();
  r.signatureAlgorithm = c.SignatureAlgorithm()->AlgorithmOID();
  r.tbsSignatureAlgorithm = c.TBSCertificate().TBSSignatureAlgorithm->AlgorithmOID();
  r.issuer = OurNameFields(c.IssuerRecord());
  r.subject = OurNameFields(c.SubjectRecord());
  // NotBefore() counts days, possibly fractional, from the same 1899 epoch. Multiplying by 86400
  // and rounding to nearest gives whole seconds.
  r.notBefore = std::llround(c.NotBefore() * 86400);
  r.notAfter = std::llround(c.NotAfter() * 86400);
  const TElCertificateExtensions& extensions = c.Extensions();
  // Walks single-bit flags by doubling, from the authority key identifier bit to the subject
  // directory attributes bit. Each set bit in Included gives the extension stored for that flag.
  for (std::uint32_t bit = kExtAuthorityKeyIdentifier; bit <= kExtSubjectDirectoryAttributes; bit <<= 1) {
    if (!(extensions.Included & bit)) continue;
    const TElCustomExtension& extension = extensions.Fixed(static_cast<TExtensionBit>(bit));
    r.extensions.push_back(Cat(ToHex(extension.GetOID()), extension.Critical ? " critical" : " -"));
  }
  // Extensions without a fixed bit are kept in OtherExtensions and listed after the fixed ones;
  // sorting below removes this order difference.
  for (const auto& other : extensions.OtherExtensions) {
    r.extensions.push_back(Cat(ToHex(other->GetOID()), other->Critical ? " critical" : " -"));
  }
  std::sort(r.extensions.begin(), r.extensions.end());
  const auto sha1 = c.FingerprintSHA1();
  r.sha1.assign(sha1.begin(), sha1.end());
  return r;
}

// Certificates that OpenSSL reads and our rules refuse, by name (generated
// here) or by SHA-1 fingerprint (from the CA bundle), with the error and the
// rule behind it.
const struct ExpectedRefusal {
  const char* certificate;
  const char* error;
  const char* rule;
} kExpectedRefusals[] = {
    {"DSA, signed with DSA-SHA-256", "EElAlgorithmIdentifierError: Unknown algorithm identifier",
     "dsa-with-SHA256 (2.16.840.1.101.3.4.3.2) is not in the table of algorithm identifiers"},
    {"Ed25519", "EElAlgorithmIdentifierError: Unknown algorithm identifier",
     "Ed25519 (1.3.101.112) is not in the table of algorithm identifiers"},
    {"Ed448", "EElAlgorithmIdentifierError: Unknown algorithm identifier",
     "Ed448 (1.3.101.113) is not in the table of algorithm identifiers"},
    {"RSA key, signed with SHA3-256", "EElAlgorithmIdentifierError: Unknown algorithm identifier",
     "id-rsassa-pkcs1-v1_5-with-sha3-256 (2.16.840.1.101.3.4.3.14) is not in the table of algorithm identifiers"},
    {"EC key, signed with ECDSA-SHA3-256", "EElAlgorithmIdentifierError: Unknown algorithm identifier",
     "id-ecdsa-with-sha3-256 (2.16.840.1.101.3.4.3.10) is not in the table of algorithm identifiers"},
};

// Matches the whole string exactly: a generated case name, or the upper-case hex SHA-1 used for
// bundle certificates. Returns null when nothing is listed.
const ExpectedRefusal* FindRefusal(const std::string& certificate) {
  for (const ExpectedRefusal& refusal : kExpectedRefusals) {
    if (certificate == refusal.certificate) return &refusal;
  }
  return nullptr;
}

// Loads der with both readers and compares; name identifies the certificate
// (for the refusal table, also its SHA-1 for bundle certificates).
void Compare(const std::string& name, X509* openssl, std::vector<std::string>& refused) {
  SCOPED_TRACE(name);
  const Bytes der = DerOf(openssl);
  // A DER that fails to encode shows up as empty and stops this certificate here.
  ASSERT_FALSE(der.empty());
  // LoadEncoded takes a 16-bit length, so anything at or above 65536 octets would be cut short by
  // the cast below.
  ASSERT_LT(der.size(), 65536u);
  TElX509Certificate ours;
  std::string error;
  try {
    ours.LoadEncoded(der.data(), static_cast<std::uint16_t>(der.size()));
  } catch (const Exception& e) {
    // The refusal table stores errors as "ClassName: message", so the caught exception is put in
    // that same form.
    error = Cat(e.ClassName(), ": ", e.what());
  }
  const ExpectedRefusal* refusal = FindRefusal(name);
  // Bundle certificates are named by a running count and subject, which are not stable. They are
  // therefore also looked up by their OpenSSL fingerprint.
  if (refusal == nullptr) refusal = FindRefusal(ToHex(FromOpenSsl(openssl).sha1));
  if (!error.empty()) {
    // A refusal must be listed, and with the same error text. The listed rule is recorded for the
    // summary and the final check that every listing was met.
    ASSERT_NE(refusal, nullptr) << "refused and not listed: " << error;
    EXPECT_EQ(error, refusal->error);
    refused.push_back(Cat(name, ": ", refusal->rule));
    return;
  }
  // A listed certificate that loads fails here, but its fields are still compared.
  EXPECT_EQ(refusal, nullptr) << "listed as refused, but loads";
  EXPECT_EQ(FromOurs(ours).Describe(), FromOpenSsl(openssl).Describe());
}

TEST(OpenSslReference, CaBundle) {
  std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>> bundle(BIO_new_file(kBundle, "r"));
  ASSERT_NE(bundle, nullptr) << kBundle;
  std::vector<std::string> refused;
  int count = 0;
  // Reads PEM blocks until none is left. Each certificate is freed when its loop pass ends.
  while (X509Ptr certificate{PEM_read_bio_X509(bundle.get(), nullptr, nullptr, nullptr)}) {
    char subject[256];
    // X509_NAME_oneline cuts the subject to fit the 256-octet buffer; it only labels the trace.
    X509_NAME_oneline(X509_get_subject_name(certificate.get()), subject, sizeof subject);
    Compare(Cat("bundle #", std::to_string(++count), " ", subject), certificate.get(), refused);
  }
  // Guards against a bundle that opens but yields few or no certificates, which would let the test
  // pass with nothing compared.
  EXPECT_GT(count, 100) << "the CA bundle";
  for (const std::string& line : refused) std::printf("refused as listed: %s\n", line.c_str());
}

// --- certificates made here --------------------------------------------

KeyPtr Generate(const char* algorithm, const std::function<void(EVP_PKEY_CTX*)>& configure = {}) {
  KeyContextPtr context(EVP_PKEY_CTX_new_from_name(nullptr, algorithm, nullptr));
  EVP_PKEY* key = nullptr;
  // Returns null if the algorithm is unknown to this OpenSSL or keygen init fails. The ASSERT_TRUE
  // in GeneratedCertificates turns that into a failure.
  if (context == nullptr || EVP_PKEY_keygen_init(context.get()) <= 0) return nullptr;
  // Runs after keygen init, since OpenSSL's keygen setters act on an initialised context.
  if (configure) configure(context.get());
  EVP_PKEY_generate(context.get(), &key);
  return KeyPtr(key);
}

// DSA first needs 2048-bit domain parameters; the key is then generated from a context built on
// them.
KeyPtr DsaKey() {
  KeyContextPtr context(EVP_PKEY_CTX_new_from_name(nullptr, "DSA", nullptr));
  EVP_PKEY* parameters = nullptr;
  EVP_PKEY_paramgen_init(context.get());
  EVP_PKEY_CTX_set_dsa_paramgen_bits(context.get(), 2048);
  EVP_PKEY_paramgen(context.get(), &parameters);
  KeyPtr domain(parameters);
  KeyContextPtr keyContext(EVP_PKEY_CTX_new_from_pkey(nullptr, domain.get(), nullptr));
  EVP_PKEY* key = nullptr;
  EVP_PKEY_keygen_init(keyContext.get());
  EVP_PKEY_generate(keyContext.get(), &key);
  return KeyPtr(key);
}

struct Keys {
  // Members are generated in declaration order. The static Keys in GeneratedCertificates makes
  // them once per process.
  KeyPtr rsa = Generate("RSA", [](EVP_PKEY_CTX* c) { EVP_PKEY_CTX_set_rsa_keygen_bits(c, 2048); });
  KeyPtr rsaPss = Generate("RSA-PSS", [](EVP_PKEY_CTX* c) { EVP_PKEY_CTX_set_rsa_keygen_bits(c, 2048); });
  // A PSS key that carries its own restrictions: SHA-256 for digest and MGF1, and a 32-octet salt.
  KeyPtr rsaPssRestricted = Generate("RSA-PSS", [](EVP_PKEY_CTX* c) {
    EVP_PKEY_CTX_set_rsa_keygen_bits(c, 2048);
    EVP_PKEY_CTX_set_rsa_pss_keygen_md(c, EVP_sha256());
    EVP_PKEY_CTX_set_rsa_pss_keygen_mgf1_md(c, EVP_sha256());
    EVP_PKEY_CTX_set_rsa_pss_keygen_saltlen(c, 32);
  });
  KeyPtr p256 = EC("P-256");
  KeyPtr p384 = EC("P-384");
  KeyPtr p521 = EC("P-521");
  KeyPtr secp256k1 = EC("secp256k1");
  KeyPtr brainpool = EC("brainpoolP384r1");
  KeyPtr p256Explicit = Generate("EC", [](EVP_PKEY_CTX* c) {
    // OSSL_PARAM_construct_utf8_string takes non-const char*, hence the local arrays. The
    // "explicit" encoding writes the curve parameters into the key instead of naming the curve.
    char group[] = "prime256v1", encoding[] = "explicit";
    const OSSL_PARAM parameters[] = {OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, group, 0),
                                     OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_EC_ENCODING, encoding, 0),
                                     OSSL_PARAM_construct_end()};
    EVP_PKEY_CTX_set_params(c, parameters);
  });
  KeyPtr dsa = DsaKey();
  KeyPtr ed25519 = Generate("ED25519");
  KeyPtr ed448 = Generate("ED448");

  static KeyPtr EC(const char* curve) {
    return Generate("EC", [curve](EVP_PKEY_CTX* c) {
      EVP_PKEY_CTX_set_group_name(c, curve);
    });
  }
};

// What varies between the certificates made here; the rest is fixed.
struct Recipe {
  EVP_PKEY* subjectKey = nullptr;
  // When null, subjectKey signs. The issuer name still comes from the issuer certificate passed to
  // Make, if any.
  EVP_PKEY* issuerKey = nullptr;  // null: self-signed
  const EVP_MD* digest = EVP_sha256();
  bool pssSignature = false;
  int version = 3;
  long long serial = 0x1234;
  std::function<void(X509_NAME*)> subject = [](X509_NAME* name) {
    X509_NAME_add_entry_by_txt(name, "C", V_ASN1_PRINTABLESTRING, reinterpret_cast<const unsigned char*>("ES"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("Ana Prueba 12345678Z"), -1, -1, 0);
  };
  const char* notBefore = "20250101000000Z";
  const char* notAfter = "20350101000000Z";
  // Without this flag, ASN1_TIME_set_string_X509 picks UTCTime for years 1950 to 2049 and
  // GeneralizedTime otherwise.
  bool generalizedNotBefore = false;  // GeneralizedTime even before 2050
  // Extensions as name and value of OpenSSL's configuration syntax.
  std::vector<std::pair<const char*, const char*>> extensions = {
      {"subjectKeyIdentifier", "hash"}, {"authorityKeyIdentifier", "keyid:always"}, {"basicConstraints", "critical,CA:TRUE"}};
};

// Sections referred to by extension values ("@name").
constexpr const char* kConfiguration = R"(
[alt_names]
email.1 = ana@example.es
DNS.1 = kwz.example.es
DNS.2 = *.example.es
URI.1 = https://kwz.example.es/
IP.1 = 192.168.0.1
IP.2 = 2001:db8::1
RID.1 = 1.2.3.4
dirName.1 = dir_section
otherName.1 = 1.3.6.1.4.1.311.20.2.3;UTF8:ana@example.es
[dir_section]
C = ES
O = Kwz Pruebas
CN = Directorio
[policies]
policyIdentifier = 1.3.6.1.4.1.99999.1
CPS.1 = "https://kwz.example.es/cps"
userNotice.1 = @notice
[notice]
explicitText = "Texto de aviso"
organization = "Kwz Pruebas"
noticeNumbers = 1, 2, 3
[crl_section]
fullname = URI:http://crl.example.es/ca.crl
reasons = keyCompromise, CACompromise
CRLissuer = dirName:dir_section
)";

X509Ptr Make(const Recipe& recipe, X509* issuer = nullptr) {
  X509Ptr x(X509_new());
  // OpenSSL's version is zero-based, so recipe version 3 is stored as 2.
  X509_set_version(x.get(), recipe.version - 1);
  ASN1_INTEGER_set_int64(X509_get_serialNumber(x.get()), recipe.serial);
  X509_NAME* subject = X509_NAME_new();
  recipe.subject(subject);
  X509_set_subject_name(x.get(), subject);
  // A self-signed certificate uses its own subject as issuer. Otherwise the issuer is the given
  // certificate's subject.
  X509_set_issuer_name(x.get(), issuer != nullptr ? X509_get_subject_name(issuer) : subject);
  // Freed only after both setters have run, since the issuer may have been taken from this same
  // name.
  X509_NAME_free(subject);
  ASN1_TIME* time = ASN1_TIME_new();
  if (recipe.generalizedNotBefore) {
    ASN1_GENERALIZEDTIME_set_string(time, recipe.notBefore);
  } else {
    ASN1_TIME_set_string_X509(time, recipe.notBefore);
  }
  // One ASN1_TIME is reused. notAfter is always set the X509 way, so years from 2050 become
  // GeneralizedTime.
  X509_set1_notBefore(x.get(), time);
  ASN1_TIME_set_string_X509(time, recipe.notAfter);
  X509_set1_notAfter(x.get(), time);
  ASN1_TIME_free(time);
  // The public key is set before the extensions, as subjectKeyIdentifier "hash" is computed from
  // it.
  X509_set_pubkey(x.get(), recipe.subjectKey);

  std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>> text(BIO_new_mem_buf(kConfiguration, -1));
  std::unique_ptr<CONF, Deleter<CONF, NCONF_free>> configuration(NCONF_new(nullptr));
  NCONF_load_bio(configuration.get(), text.get(), nullptr);
  X509V3_CTX context;
  // The issuer certificate is what authorityKeyIdentifier reads. For a self-signed certificate
  // that is x itself.
  X509V3_set_ctx(&context, issuer != nullptr ? issuer : x.get(), x.get(), nullptr, nullptr, 0);
  // Lets "@section" values, and the bare crl_section name, resolve against kConfiguration.
  X509V3_set_nconf(&context, configuration.get());
  for (const auto& [name, value] : recipe.extensions) {
    X509_EXTENSION* extension = X509V3_EXT_nconf(configuration.get(), &context, name, value);
    EXPECT_NE(extension, nullptr) << name << " = " << value;
    // A failed extension fails the test, but the certificate is still made without it.
    if (extension != nullptr) X509_add_ext(x.get(), extension, -1);
    X509_EXTENSION_free(extension);
  }

  EVP_PKEY* signer = recipe.issuerKey != nullptr ? recipe.issuerKey : recipe.subjectKey;
  // Ed25519 and Ed448 sign the whole message in one pass and take no separate digest, so the
  // digest passed below is null for them.
  const bool oneShot = EVP_PKEY_is_a(signer, "ED25519") || EVP_PKEY_is_a(signer, "ED448");
  std::unique_ptr<EVP_MD_CTX, Deleter<EVP_MD_CTX, EVP_MD_CTX_free>> signing(EVP_MD_CTX_new());
  EVP_PKEY_CTX* keyContext = nullptr;
  // keyContext receives the signing key's context, which the PSS settings below need. The digest
  // sets the signature algorithm identifier.
  EVP_DigestSignInit(signing.get(), &keyContext, oneShot ? nullptr : recipe.digest, nullptr, signer);
  if (recipe.pssSignature) {
    EVP_PKEY_CTX_set_rsa_padding(keyContext, RSA_PKCS1_PSS_PADDING);
    // The salt length is set equal to the digest length.
    EVP_PKEY_CTX_set_rsa_pss_saltlen(keyContext, RSA_PSS_SALTLEN_DIGEST);
  }
  EXPECT_GT(X509_sign_ctx(x.get(), signing.get()), 0) << "signing";
  // Read back from DER, as any certificate OpenSSL is handed.
  const Bytes der = DerOf(x.get());
  const unsigned char* p = der.data();
  // Returns null if OpenSSL cannot parse its own output. The callers' ASSERT_NE catches that.
  return X509Ptr(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
}

void AddName(X509_NAME* name, const char* field, int type, const std::string& value, int set = 0) {
  // An explicit length is passed because BMPString values contain zero octets; a length of −1
  // would stop at the first one. A set value of −1 adds the entry to the previous RDN instead of
  // opening a new one.
  X509_NAME_add_entry_by_txt(name, field, type, reinterpret_cast<const unsigned char*>(value.data()),
                             static_cast<int>(value.size()), -1, set);
}

TEST(OpenSslReference, GeneratedCertificates) {
  static const Keys keys;
  ASSERT_TRUE(keys.rsa && keys.rsaPss && keys.rsaPssRestricted && keys.p256 && keys.p384 && keys.p521 &&
              keys.secp256k1 && keys.brainpool && keys.p256Explicit && keys.dsa && keys.ed25519 && keys.ed448);
  // Self-signed RSA authority that issues the cases marked issuedByCa.
  const X509Ptr ca = Make(Recipe{.subjectKey = keys.rsa.get(), .subject = [](X509_NAME* n) {
    AddName(n, "CN", MBSTRING_UTF8, "Kwz Autoridad de Pruebas");
  }});

  // Starts from the default recipe with the RSA key and applies one change.
  auto rsa = [&](std::function<void(Recipe&)> change) {
    Recipe recipe{.subjectKey = keys.rsa.get()};
    change(recipe);
    return recipe;
  };
  const struct {
    const char* name;
    Recipe recipe;
    bool issuedByCa;
  } cases[] = {
      {"RSA, SHA-256", rsa([](Recipe&) {}), false},
      {"RSA, SHA-1", rsa([](Recipe& r) { r.digest = EVP_sha1(); }), false},
      {"RSA, SHA-384", rsa([](Recipe& r) { r.digest = EVP_sha384(); }), false},
      {"RSA, SHA-512", rsa([](Recipe& r) { r.digest = EVP_sha512(); }), false},
      {"RSA, SHA-224", rsa([](Recipe& r) { r.digest = EVP_sha224(); }), false},
      {"RSA key, signed with SHA3-256", rsa([](Recipe& r) { r.digest = EVP_sha3_256(); }), false},
      {"RSA key, PSS signature", rsa([](Recipe& r) { r.pssSignature = true; }), false},
      {"RSA-PSS key", Recipe{.subjectKey = keys.rsaPss.get()}, false},
      {"RSA-PSS key with restrictions", Recipe{.subjectKey = keys.rsaPssRestricted.get()}, false},
      {"EC P-256, ECDSA-SHA-256", Recipe{.subjectKey = keys.p256.get()}, false},
      {"EC P-384, ECDSA-SHA-384", Recipe{.subjectKey = keys.p384.get(), .digest = EVP_sha384()}, false},
      {"EC P-521, ECDSA-SHA-512", Recipe{.subjectKey = keys.p521.get(), .digest = EVP_sha512()}, false},
      {"EC P-256, ECDSA-SHA-1", Recipe{.subjectKey = keys.p256.get(), .digest = EVP_sha1()}, false},
      {"EC P-256, ECDSA-SHA-224", Recipe{.subjectKey = keys.p256.get(), .digest = EVP_sha224()}, false},
      {"EC key, signed with ECDSA-SHA3-256", Recipe{.subjectKey = keys.p256.get(), .digest = EVP_sha3_256()}, false},
      {"EC secp256k1", Recipe{.subjectKey = keys.secp256k1.get()}, false},
      {"EC brainpoolP384r1", Recipe{.subjectKey = keys.brainpool.get()}, false},
      {"EC P-256 with explicit curve parameters", Recipe{.subjectKey = keys.p256Explicit.get()}, false},
      {"EC key issued by an RSA authority", Recipe{.subjectKey = keys.p256.get(), .issuerKey = keys.rsa.get()}, true},
      {"DSA key issued by an RSA authority", Recipe{.subjectKey = keys.dsa.get(), .issuerKey = keys.rsa.get()}, true},
      {"DSA, signed with DSA-SHA-1", Recipe{.subjectKey = keys.dsa.get(), .digest = EVP_sha1()}, false},
      {"DSA, signed with DSA-SHA-256", Recipe{.subjectKey = keys.dsa.get()}, false},
      {"Ed25519", Recipe{.subjectKey = keys.ed25519.get()}, false},
      {"Ed448", Recipe{.subjectKey = keys.ed448.get()}, false},
      {"version 1 without extensions", rsa([](Recipe& r) { r.version = 1, r.extensions.clear(); }), false},
      {"version 1 issued by an authority", rsa([](Recipe& r) {
         // The issuer name comes from ca, while the subject key signs. Compare reads fields and
         // fingerprints and checks no signature.
         r.version = 1, r.extensions.clear(), r.issuerKey = nullptr;
       }), true},
      {"negative serial number", rsa([](Recipe& r) { r.serial = -5; }), false},
      {"serial number of eight octets", rsa([](Recipe& r) { r.serial = 0x7F23456789ABCDEF; }), false},
      {"serial number 0", rsa([](Recipe& r) { r.serial = 0; }), false},
      {"BMPString names", rsa([](Recipe& r) {
         r.subject = [](X509_NAME* n) {
           AddName(n, "C", V_ASN1_PRINTABLESTRING, "ES");
           // Values are big-endian 16-bit units with explicit octet counts. Both readers must
           // produce the same UTF-8.
           AddName(n, "O", V_ASN1_BMPSTRING, std::string("\x00K\x00w\x00z\x00 \x20\xAC", 10));
           AddName(n, "CN", V_ASN1_BMPSTRING, std::string("\x00\xD1\x00o\x00\xF1\x00o", 8));
         };
       }), false},
      {"UTF8String and other string types", rsa([](Recipe& r) {
         r.subject = [](X509_NAME* n) {
           AddName(n, "C", V_ASN1_PRINTABLESTRING, "ES");
           AddName(n, "ST", V_ASN1_UTF8STRING, "Madrid");
           AddName(n, "L", V_ASN1_T61STRING, "Getaf\xE9");
           AddName(n, "O", V_ASN1_UTF8STRING, "Peñas Pruebas S.L.");
           AddName(n, "OU", V_ASN1_IA5STRING, "Firma");
           AddName(n, "CN", V_ASN1_UTF8STRING, "ANA PEÑA 12345678Z");
           AddName(n, "emailAddress", V_ASN1_IA5STRING, "ana@example.es");
         };
       }), false},
      {"multi-valued RDNs and repeated types", rsa([](Recipe& r) {
         r.subject = [](X509_NAME* n) {
           AddName(n, "C", V_ASN1_PRINTABLESTRING, "ES");
           AddName(n, "CN", V_ASN1_UTF8STRING, "Primero");
           // A set of −1 joins serialNumber to the RDN of "Primero", "Dos" to "Uno", and SN to GN.
           // Since the last of a type wins, CN reads "Segundo" and OU reads "Dos".
           AddName(n, "serialNumber", V_ASN1_PRINTABLESTRING, "IDCES-12345678Z", -1);
           AddName(n, "OU", V_ASN1_UTF8STRING, "Uno");
           AddName(n, "OU", V_ASN1_UTF8STRING, "Dos", -1);
           AddName(n, "GN", V_ASN1_UTF8STRING, "Ana");
           AddName(n, "SN", V_ASN1_UTF8STRING, "Peña", -1);
           AddName(n, "CN", V_ASN1_UTF8STRING, "Segundo");
         };
       }), false},
      {"empty subject", rsa([](Recipe& r) { r.subject = [](X509_NAME*) {}; r.extensions = {{"subjectAltName", "critical,email:a@example.es"}}; }), false},
      {"GeneralizedTime after 2049", rsa([](Recipe& r) { r.notAfter = "20510615123456Z"; }), false},
      {"GeneralizedTime before 2050", rsa([](Recipe& r) { r.notBefore = "20300101101010Z", r.generalizedNotBefore = true; }), false},
      {"UTCTime in 1950", rsa([](Recipe& r) { r.notBefore = "19500101000000Z"; }), false},
      {"last second of 9999", rsa([](Recipe& r) { r.notAfter = "99991231235959Z"; }), false},
      {"critical unknown extensions", rsa([](Recipe& r) {
         // Unknown OIDs with raw DER values, one critical and one not, next to a known critical
         // extension.
         r.extensions = {{"1.2.3.4", "critical,DER:05:00"}, {"1.2.3.5", "DER:01:02"}, {"inhibitAnyPolicy", "critical,2"}};
       }), false},
      {"many extension kinds", rsa([](Recipe& r) {
         // Covers many fixed-bit extensions and several without a fixed bit; the raw DER entries
         // are compared only by OID and critical flag.
         r.extensions = {{"subjectKeyIdentifier", "hash"},
                         {"authorityKeyIdentifier", "keyid:always,issuer:always"},
                         {"basicConstraints", "critical,CA:TRUE,pathlen:3"},
                         {"keyUsage", "critical,digitalSignature,nonRepudiation,keyEncipherment,dataEncipherment,keyAgreement,keyCertSign,cRLSign,encipherOnly,decipherOnly"},
                         {"extendedKeyUsage", "serverAuth,clientAuth,codeSigning,emailProtection,timeStamping,OCSPSigning,1.3.6.1.4.1.311.10.3.12"},
                         {"subjectAltName", "@alt_names"},
                         {"issuerAltName", "email:ca@example.es,URI:http://ca.example.es/"},
                         {"authorityInfoAccess", "OCSP;URI:http://ocsp.example.es/,caIssuers;URI:http://ca.example.es/ca.crt"},
                         {"crlDistributionPoints", "URI:http://crl.example.es/1.crl,URI:http://crl.example.es/2.crl"},
                         {"certificatePolicies", "critical,ia5org,@policies,1.3.6.1.4.1.99999.2"},
                         {"nameConstraints", "critical,permitted;DNS:.example.es,permitted;email:example.es,excluded;IP:10.0.0.0/255.0.0.0"},
                         {"policyConstraints", "critical,requireExplicitPolicy:0,inhibitPolicyMapping:1"},
                         {"policyMappings", "1.3.6.1.4.1.99999.1:1.3.6.1.4.1.99999.3"},
                         {"nsCertType", "client,server,email,objsign,sslCA,emailCA,objCA"},
                         {"nsComment", "Certificado de pruebas"},
                         {"nsBaseUrl", "http://ns.example.es/"},
                         {"nsRevocationUrl", "revoke?"},
                         {"nsCaRevocationUrl", "ca-revoke?"},
                         {"nsRenewalUrl", "renew?"},
                         {"nsCaPolicyUrl", "policy.html"},
                         {"nsSslServerName", "kwz.example.es"},
                         {"2.5.29.16", "DER:30:22:80:0f:32:30:32:35:30:31:30:31:30:30:30:30:30:30:5a:81:0f:32:30:33:30:30:31:30:31:30:30:30:30:30:30:5a"},
                         {"2.5.29.9", "DER:30:1d:30:1b:06:08:2b:06:01:05:05:07:09:01:31:0f:18:0d:31:39:38:30:30:31:30:31:31:32:30:30:30:5a"},
                         {"tlsfeature", "status_request"}};
       }), false},
      {"CRL distribution point with reasons and issuer", rsa([](Recipe& r) {
         // A bare name is a section reference, giving a distribution point with reasons and a CRL
         // issuer from crl_section.
         r.extensions = {{"crlDistributionPoints", "critical,crl_section"}};
       }), false},
  };

  std::vector<std::string> refused;
  for (const auto& c : cases) {
    X509Ptr certificate = Make(c.recipe, c.issuedByCa ? ca.get() : nullptr);
    ASSERT_NE(certificate, nullptr) << c.name;
    Compare(c.name, certificate.get(), refused);
  }
  // Every listed certificate must have been refused, checked by name prefix on the recorded lines.
  // Entries listed by fingerprint are not checked here.
  for (const ExpectedRefusal& refusal : kExpectedRefusals) {
    EXPECT_NE(std::find_if(refused.begin(), refused.end(),
                           [&](const std::string& line) { return line.rfind(refusal.certificate, 0) == 0; }),
              refused.end())
        << "listed and not met: " << refusal.certificate;
  }
  for (const std::string& line : refused) std::printf("refused as listed: %s\n", line.c_str());
}

}  // namespace
}  // namespace kwz::x509
