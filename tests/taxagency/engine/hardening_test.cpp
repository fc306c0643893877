// What a stranger's file, a long path or a careless CIF/NIF must not do to
// the engine: hang or crash it, litter the destination's folder, or sign
// with somebody else's certificate.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "taxagency/engine/operations.h"
#include "taxagency/engine/replacing_output_file.h"
#include "taxagency/engine/trust.h"
#include "taxagency/engine/zone_mark.h"
#include "taxagency/format/status.h"
#include "tests/taxagency/engine/engine_test_support.h"
#include "tests/taxagency/format/signed_data_builder.h"

namespace kwz::taxagency {
namespace {

using namespace testing;

TEST_F(EngineTest, DeeplyNestedFilesAreRefusedAtOnce) {
  // Made here, as anyone could: 15,000 levels of indefinite-length elements
  // where a reader that recurses per level runs out of stack.
  struct Case {
    const char* name;
    SignedDataLayout layout;
  };
  std::vector<Case> cases(2);
  cases[0].name = "digestAlgorithms";
  cases[0].layout.digestAlgorithms = NestedIndefinite(der::kSet, 15000);
  cases[1].name = "crls";
  cases[1].layout.crls = NestedIndefinite(der::kContext1, 15000);
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.layout.signerInfos = {FakeSignerInfo()};
    Write(Path(L"nested.kwz"), Base64Text(EncodeSignedData(c.layout)));
    Write(Path(L"out.bin"), "old");
    const auto start = std::chrono::steady_clock::now();
    const std::wstring answer = Verifica(Path(L"nested.kwz"), Path(L"out.bin"));
    EXPECT_EQ(Code(answer), "20") << Narrow(answer);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(Read(Path(L"out.bin")), "old");
  }
  EXPECT_EQ(Files(), (std::vector<fs::path>{L"nested.kwz", L"out.bin"}));
}

// Folders made, written and removed through the extended-length form.
class LongFolder {
 public:
  LongFolder(const fs::path& base, size_t length) : path_(base.wstring()) {
    for (int i = 0; path_.size() < length; ++i) {
      path_ += L"\\carpeta " + std::to_wstring(i) + L" " + std::wstring(50, L'n');
      made_.push_back(L"\\\\?\\" + path_);
      CreateDirectoryW(made_.back().c_str(), nullptr);
    }
  }
  ~LongFolder() {
    for (auto folder = made_.rbegin(); folder != made_.rend(); ++folder) {
      WIN32_FIND_DATAW found{};
      HANDLE search = FindFirstFileW((*folder + L"\\*").c_str(), &found);
      if (search != INVALID_HANDLE_VALUE) {
        do {
          if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileW((*folder + L"\\" + found.cFileName).c_str());
        } while (FindNextFileW(search, &found));
        FindClose(search);
      }
      RemoveDirectoryW(folder->c_str());
    }
  }
  // The plain form, as a clerk's program would pass it.
  std::wstring File(const wchar_t* name) const { return path_ + L"\\" + name; }
  std::vector<std::wstring> Names() const {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((made_.back() + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string ReadFile(const wchar_t* name) const {
    ScopedFile file(CreateFileW((made_.back() + L"\\" + name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr));
    std::string bytes;
    char buffer[65536];
    DWORD got = 0;
    while (file && ::ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
    return bytes;
  }
  void WriteFile(const wchar_t* name, const std::string& bytes) const {
    ScopedFile file(CreateFileW((made_.back() + L"\\" + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                                nullptr));
    DWORD written = 0;
    ::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  }

 private:
  std::wstring path_;
  std::vector<std::wstring> made_;
};

TEST_F(EngineTest, FoldersLongerThanMaxPathWork) {
  const LongFolder folder(dir_, 300);
  ASSERT_GE(folder.File(L"").size(), 300u);
  const std::string content = Content(100000);
  folder.WriteFile(L"factura.fp3", content);
  folder.WriteFile(L"factura.fp3kwz", "old");
  const std::wstring signedAnswer = Firma(folder.File(L"factura.fp3"), kCompany, folder.File(L"factura.fp3kwz"));
  ASSERT_EQ(Code(signedAnswer), "00") << Narrow(signedAnswer);
  const std::wstring verifiedAnswer = Verifica(folder.File(L"factura.fp3kwz"), folder.File(L"extraida.fp3"));
  ASSERT_EQ(Code(verifiedAnswer), "00") << Narrow(verifiedAnswer);
  EXPECT_EQ(folder.ReadFile(L"extraida.fp3"), content);
  EXPECT_EQ(folder.Names(), (std::vector<std::wstring>{L"extraida.fp3", L"factura.fp3", L"factura.fp3kwz"}));
  // A failure there leaves no temporary file either.
  EXPECT_EQ(Code(Verifica(folder.File(L"factura.fp3"), folder.File(L"extraida.fp3"))), "20");
  EXPECT_EQ(folder.Names().size(), 3u);
}

TEST_F(EngineTest, TheCifNifMustBeAWholeIdentifier) {
  struct Case {
    const wchar_t* typed;
    const char* code;
  };
  const Case cases[] = {
      {L"B12345674", "00"},      {L"b-1234.5674", "00"},    {L"12345678Z", "00"},  {L" 12.345.678-z ", "00"},
      {L"4", "10"},              {L"674", "10"},            {L"5674", "10"},       {L"2345678Z", "10"},
      {L"Z", "10"},              {L"0", "10"},              {L"3210", "10"},       {L"PEREZ", "10"},
      {L"LOPEZ MARIA", "10"},    {L"DEMO SL", "10"},        {L"B123456740", "10"}, {L"IDCES-12345678Z", "10"},
      {L"VATES-B12345674", "10"}, {L"ESB12345674", "10"},
  };
  Write(Path(L"plain.bin"), Content(100));
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.typed));
    const std::wstring answer = Firma(Path(L"plain.bin"), c.typed, Path(L"signed.kwz"));
    EXPECT_EQ(Code(answer), c.code) << Narrow(answer);
  }
}

// A certificate with a serialNumber or organizationIdentifier is known by
// it alone, whatever its common name says; one with neither by the name's
// last nine characters. Signing looks for it that way, and so does the
// expected signer of a verification (checked before the chain, which these
// self-signed certificates would fail with 24).
TEST_F(EngineTest, ACertificatesOwnIdentifierOutranksItsCommonName) {
  const MyStoreCertificate named({L"kwz-engine-test-orgid", L"FACTURAS B12345678", MS_ENH_RSA_AES_PROV_W, PROV_RSA_AES,
                                  false, true, "2.5.4.97", L"VATES-A11111111"});
  const MyStoreCertificate plain({L"kwz-engine-test-cn-only", L"SOLO NOMBRE - NIF 99999999R"});
  ASSERT_TRUE(named.added() && plain.added());
  Write(Path(L"plain.bin"), Content(100));
  struct Case {
    const wchar_t* typed;
    const char* signing;
    const wchar_t* expected;  // the signer a verification then asks for
    const char* verifying;
  };
  const Case cases[] = {
      {L"B12345678", "10", nullptr, nullptr},
      {L"A11111111", "00", L"B12345678", "31"},
      {L"A11111111", "00", L"A11111111", "24"},
      {L"99999999R", "00", L"99999999R", "24"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.typed) + " / " + (c.expected ? Narrow(c.expected) : ""));
    const std::wstring signing = Firma(Path(L"plain.bin"), c.typed, Path(L"signed.kwz"));
    ASSERT_EQ(Code(signing), c.signing) << Narrow(signing);
    if (!c.expected) continue;
    OperationContext context;
    context.expectedSigner = c.expected;
    const std::wstring verifying = Verifica(Path(L"signed.kwz"), Path(L"out.bin"), context);
    EXPECT_EQ(Code(verifying), c.verifying) << Narrow(verifying);
    if (Code(verifying) == "31") {
      EXPECT_TRUE(Contains(verifying, L"firmado por A11111111")) << Narrow(verifying);
    }
  }
}

// Only a key that may sign documents signs: a certificate whose key usage
// allows neither digitalSignature nor nonRepudiation is refused before its
// key is opened (this one has no key at all, which would otherwise answer 11).
TEST_F(EngineTest, SigningNeedsAKeyUsageThatAllowsDocumentSignatures) {
  struct Case {
    const wchar_t* container;
    const wchar_t* name;
    bool withKey;
    BYTE keyUsage;
    const char* code;
  };
  const Case cases[] = {
      {L"kwz-engine-test-ku-encipher", L"SOLO CIFRADO - NIF 10000001G", false, CERT_KEY_ENCIPHERMENT_KEY_USAGE, "32"},
      {L"kwz-engine-test-ku-certsign", L"SOLO CA - NIF 10000002M", true, CERT_KEY_CERT_SIGN_KEY_USAGE, "32"},
      {L"kwz-engine-test-ku-nonrep", L"NO REPUDIO - NIF 10000003Y", true, CERT_NON_REPUDIATION_KEY_USAGE, "00"},
      {L"kwz-engine-test-ku-digital", L"FIRMA DIGITAL - NIF 10000004F", true,
       CERT_DIGITAL_SIGNATURE_KEY_USAGE | CERT_KEY_ENCIPHERMENT_KEY_USAGE, "00"},
  };
  Write(Path(L"plain.bin"), Content(100));
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.name));
    const MyStoreCertificate certificate(
        {c.container, c.name, MS_ENH_RSA_AES_PROV_W, PROV_RSA_AES, false, c.withKey, nullptr, L"", c.keyUsage});
    ASSERT_TRUE(certificate.added());
    const std::wstring nif = std::wstring(c.name).substr(std::wstring(c.name).size() - 9);
    const std::wstring answer = Firma(Path(L"plain.bin"), nif, Path(L"signed.kwz"));
    EXPECT_EQ(Code(answer), c.code) << Narrow(answer);
    // The refused cases come first: nothing is written for them.
    EXPECT_EQ(fs::exists(Path(L"signed.kwz")), std::string(c.code) == "00");
  }
}

TEST_F(EngineTest, SeveralCertificatesForOneCifNif) {
  {
    // Two usable ones: the rule picks one and the answer says how many.
    const MyStoreCertificate one({L"kwz-engine-test-twin-1", L"PRUEBA GEMELA UNO - NIF 77777777B"});
    const MyStoreCertificate two({L"kwz-engine-test-twin-2", L"PRUEBA GEMELA DOS - NIF 77777777B"});
    ASSERT_TRUE(one.added() && two.added());
    Write(Path(L"plain.bin"), Content(100));
    const std::wstring answer = Firma(Path(L"plain.bin"), L"77777777B", Path(L"signed.kwz"));
    ASSERT_EQ(Code(answer), "00") << Narrow(answer);
    EXPECT_TRUE(Contains(answer, L"Certificados con clave para ese CIF/NIF: 2")) << Narrow(answer);
  }
  {
    // An expired one with its key beside a valid one without: both facts.
    const MyStoreCertificate expired(
        {L"kwz-engine-test-expired", L"PRUEBA CADUCADA - NIF 88888888Y", MS_ENH_RSA_AES_PROV_W, PROV_RSA_AES, true});
    const MyStoreCertificate keyless({L"kwz-engine-test-keyless", L"PRUEBA SIN CLAVE - NIF 88888888Y",
                                      MS_ENH_RSA_AES_PROV_W, PROV_RSA_AES, false, false});
    ASSERT_TRUE(expired.added() && keyless.added());
    const std::wstring answer = Firma(Path(L"plain.bin"), L"88888888Y", Path(L"other.kwz"));
    EXPECT_EQ(Code(answer), "11") << Narrow(answer);
    EXPECT_TRUE(Contains(answer, L"vigente no tiene clave privada")) << Narrow(answer);
    EXPECT_TRUE(Contains(answer, L"caducado")) << Narrow(answer);
    EXPECT_TRUE(Contains(answer, L"31/12/2020")) << Narrow(answer);
  }
}

// The temporary file while an output is written, and after. Files of the
// user's that look like ours, old and closed, are never deleted: only a
// file of our naming that carries our mark from its creation may be (and
// Wine's file system, without named streams, keeps no mark at all).
TEST_F(EngineTest, OutputIsHiddenUnsharedAndGoneUnlessCommitted) {
  struct Leftover {
    const wchar_t* name;
    bool ourNaming;
  };
  const Leftover leftovers[] = {
      {L"~kwz0123456789abcdef.tmp", true}, {L"~KWZFEDCBA9876543210.TMP", true}, {L"kwz2024.tmp", false},
      {L"KWZCAFE.TMP", false},             {L"kwzFFFF.tmp", false},             {L"kwzF.tmp", false},
      {L"~kwz0123.tmp", false},            {L"kwz-notas.tmp", false},           {L"~kwz0123456789abcdef.txt", false},
      {L"mi kwz1A2B.tmp", false},          {L"~kwz0123456789abcdeg.tmp", false},
  };
  for (const Leftover& l : leftovers) {
    SCOPED_TRACE(Narrow(l.name));
    EXPECT_EQ(IsTemporaryFileName(l.name), l.ourNaming);
    Write(Path(l.name), "stale");
    // Written in 2020, closed since.
    ScopedFile file(CreateFileW(Path(l.name).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    SYSTEMTIME when{2020, 3, 0, 2, 10, 0, 0, 0};
    FILETIME old{};
    ASSERT_TRUE(file && SystemTimeToFileTime(&when, &old) && SetFileTime(file.get(), &old, &old, &old));
  }
  Write(Path(L"dest.bin"), "old");
  std::vector<fs::path> kept{L"dest.bin"};
  for (const Leftover& l : leftovers) kept.push_back(l.name);
  std::sort(kept.begin(), kept.end());

  const auto temporaries = [&] {
    std::vector<fs::path> found;
    for (const fs::path& name : Files()) {
      if (std::find(kept.begin(), kept.end(), name) == kept.end()) found.push_back(name);
    }
    return found;
  };
  {
    ReplacingOutputFile output(Path(L"dest.bin"));
    output.Write(std::string_view("new"));
    const std::vector<fs::path> during = temporaries();
    ASSERT_EQ(during.size(), 1u) << "the user's files are all there, and the new one";
    EXPECT_TRUE(IsTemporaryFileName(during[0].wstring()));
    EXPECT_TRUE(GetFileAttributesW(Path(during[0].c_str()).c_str()) & FILE_ATTRIBUTE_HIDDEN);
    ScopedFile other(CreateFileW(Path(during[0].c_str()).c_str(), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                 nullptr));
    EXPECT_FALSE(other) << "nobody else may read the document before it is checked";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  }
  EXPECT_EQ(Files(), kept) << "not committed: nothing left";
  EXPECT_EQ(Read(Path(L"dest.bin")), "old");
  {
    ReplacingOutputFile output(Path(L"dest.bin"));
    output.Write(std::string_view("new"));
    output.Commit();
  }
  EXPECT_EQ(Files(), kept);
  EXPECT_EQ(Read(Path(L"dest.bin")), "new");
  EXPECT_FALSE(GetFileAttributesW(Path(L"dest.bin").c_str()) & FILE_ATTRIBUTE_HIDDEN);
}

// One listing of the destinations' folders for every batch session of the
// process: what one worker lists or writes, the others know.
TEST_F(EngineTest, DestinationListingIsSharedByTheSessionsOfTheProcess) {
  std::shared_ptr<DestinationListing> one = DestinationListing::Shared();
  std::shared_ptr<DestinationListing> two = DestinationListing::Shared();
  EXPECT_EQ(one, two);
  Write(Path(L"existing.out"), "x");
  EXPECT_FALSE(one->KnownAbsent(Path(L"EXISTING.OUT")));
  EXPECT_TRUE(one->KnownAbsent(Path(L"written.out")));
  Write(Path(L"written.out"), "x");
  EXPECT_TRUE(two->KnownAbsent(Path(L"written.out"))) << "listed once, by the first";
  one->Add(Path(L"Written.out"));
  EXPECT_FALSE(two->KnownAbsent(Path(L"written.out"))) << "what one writes, the other knows";
  one.reset();
  two.reset();
  EXPECT_TRUE(DestinationListing::Shared()->KnownAbsent(Path(L"other.out")));
  Write(Path(L"other.out"), "x");
  EXPECT_FALSE(DestinationListing::Shared()->KnownAbsent(Path(L"other.out"))) << "gone with its last holder";
}

// The signer's public key comes from the signed file: only a well-formed
// RSA key is used, and a key that cannot be read fails every signature.
TEST(SignerKeyTest, OnlyAWellFormedRsaKeyIsImported) {
  Bytes modulus(129, 0x5A);
  modulus[0] = 0x00;  // a positive 1024-bit value
  modulus[1] = 0xC3;
  const Bytes exponent = {0x01, 0x00, 0x01};
  const auto integer = [](const Bytes& value) { return der::Tlv(der::kInteger, value); };
  const Bytes good = der::Tlv(der::kSequence, {integer(modulus), integer(exponent)});
  Bytes trailing = good;
  trailing.push_back(0x00);
  const Bytes negative = der::Tlv(der::kSequence, {integer(Bytes(modulus.begin() + 1, modulus.end())), integer(exponent)});
  struct Case {
    const char* name;
    Bytes key;
    bool usable;
  };
  const Case cases[] = {
      {"well formed", good, true},
      {"negative modulus", negative, false},
      {"zero modulus", der::Tlv(der::kSequence, {integer({0x00}), integer(exponent)}), false},
      {"no exponent", der::Tlv(der::kSequence, integer(modulus)), false},
      {"bytes after the key", trailing, false},
      {"not a sequence", der::Tlv(der::kOctetString, good), false},
      {"empty", {}, false},
  };
  const Sha256Digest digest{};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes key = c.key;
    CERT_INFO info{};
    info.SubjectPublicKeyInfo.Algorithm.pszObjId = const_cast<LPSTR>(szOID_RSA_RSA);
    info.SubjectPublicKeyInfo.PublicKey = {static_cast<DWORD>(key.size()), key.data(), 0};
    CERT_CONTEXT cert{};
    cert.pCertInfo = &info;
    const ScopedBCryptKey imported = ImportRsaPublicKey(&cert);
    EXPECT_EQ(static_cast<bool>(imported), c.usable);
    EXPECT_FALSE(VerifyRsaSha256(imported.get(), digest, Bytes(128, 0x11)));
  }
  CERT_INFO info{};
  info.SubjectPublicKeyInfo.Algorithm.pszObjId = const_cast<LPSTR>("1.2.840.10045.2.1");  // an elliptic-curve key
  CERT_CONTEXT cert{};
  cert.pCertInfo = &info;
  try {
    ImportRsaPublicKey(&cert);
    ADD_FAILURE() << "a key that is not RSA was imported";
  } catch (const EngineError& e) {
    EXPECT_EQ(e.status(), Status::kUnsupportedAlgorithm);
  }
}

// The zone mark travels as a named stream: read whole up to its bound (a
// longer one reads as the Internet zone's), written whole. Wine's volumes
// keep no named streams ("file:stream" is an ordinary name there), so the
// document extracted under Wine gets no mark and nothing beside it.
TEST_F(EngineTest, TheZoneMarkTravelsWithTheExtractedDocumentWhereStreamsExist) {
  const std::string internet = "[ZoneTransfer]\r\nZoneId=3\r\n";
  const std::string mark = internet + "HostUrl=https://correo.example/adjunto.kwz\r\n";
  const std::wstring stream = Path(L"marked.bin").wstring() + L":Zone.Identifier";
  ASSERT_TRUE(WriteMarkStream(stream, Bytes(mark.begin(), mark.end())));
  const std::optional<Bytes> read = ReadMarkStream(stream);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(std::string(read->begin(), read->end()), mark);
  ASSERT_TRUE(WriteMarkStream(stream, Bytes(kMaxZoneMarkBytes + 1, 'x')));
  const std::optional<Bytes> long_ = ReadMarkStream(stream);
  ASSERT_TRUE(long_.has_value());
  EXPECT_EQ(std::string(long_->begin(), long_->end()), internet);
  EXPECT_FALSE(ReadMarkStream(Path(L"unmarked.bin").wstring() + L":Zone.Identifier").has_value());

  const fs::path signed_ = Signed(Content(1000), kCompany);
  Write(signed_.wstring() + L":Zone.Identifier", mark);
  DWORD volumeFlags = 0;
  ASSERT_TRUE(GetVolumeInformationW((dir_.root_name().wstring() + L"\\").c_str(), nullptr, 0, nullptr, nullptr,
                                    &volumeFlags, nullptr, 0));
  const bool streams = (volumeFlags & FILE_NAMED_STREAMS) != 0;
  EXPECT_EQ(ReadZoneMark(signed_.wstring()).has_value(), streams);
  ASSERT_EQ(Code(Verifica(signed_, Path(L"doc.bin"))), "00");
  EXPECT_EQ(Read(Path(L"doc.bin")), Content(1000));
  const std::optional<Bytes> carried = ReadMarkStream(Path(L"doc.bin").wstring() + L":Zone.Identifier");
  EXPECT_EQ(carried.has_value(), streams);
  if (carried) {
    EXPECT_EQ(std::string(carried->begin(), carried->end()), mark);
  }
}

}  // namespace
}  // namespace kwz::taxagency
