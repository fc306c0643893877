// Firma and Verifica end to end, against the demo certificates that
// tools/pki/setup-pki.sh has put into this Wine prefix (see make-pki.sh for
// who is who).

#include <windows.h>
#include <wincrypt.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/scoped_win.h"
#include "runtime/win_text.h"
#include "taxagency/engine/operation_session.h"
#include "taxagency/engine/operations.h"
#include "tests/taxagency/engine/engine_test_support.h"

namespace kwz::taxagency {
namespace {

using namespace testing;

// Two calls to CryptStringToBinaryA: the first, with no output buffer, only reports in size how
// many bytes the text decodes to. The second fills a string of that size. The tests use it to
// reach the DER inside a signed file.
std::string DecodeBase64(const std::string& text) {
  DWORD size = 0;
  CryptStringToBinaryA(text.data(), static_cast<DWORD>(text.size()), CRYPT_STRING_BASE64, nullptr, &size, nullptr,
                       nullptr);
  std::string der(size, '\0');
  CryptStringToBinaryA(text.data(), static_cast<DWORD>(text.size()), CRYPT_STRING_BASE64,
                       reinterpret_cast<BYTE*>(der.data()), &size, nullptr, nullptr);
  return der;
}

// Base64 in lines of 64 characters. (Wine's CryptBinaryToString breaks
// lines elsewhere, so only its unbroken form is used.)
std::string EncodeBase64(const std::string& der) {
  // CRYPT_STRING_NOCRLF asks for one unbroken Base64 string, which the loop below cuts into lines
  // itself.
  const DWORD flags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
  const auto* data = reinterpret_cast<const BYTE*>(der.data());
  DWORD size = 0;
  CryptBinaryToStringA(data, static_cast<DWORD>(der.size()), flags, nullptr, &size);
  std::string flat(size, '\0');
  CryptBinaryToStringA(data, static_cast<DWORD>(der.size()), flags, flat.data(), &size);
  // When asked for the size, CryptBinaryToStringA counts a terminating NUL, and the second call
  // writes that NUL into the string, so the text is cut at it.
  flat.resize(flat.find('\0') == std::string::npos ? flat.size() : flat.find('\0'));
  std::string text;
  // Lines of 64 characters, each followed by CR LF, the last one shorter: 100 characters give
  // lines of 64 and 36, 104 characters in all.
  for (size_t at = 0; at < flat.size(); at += 64) text += flat.substr(at, 64) + "\r\n";
  return text;
}

// Each case signs plain.bin, checks that the answer names the holder and the demo root as issuer,
// then verifies and compares the bytes written back. The sizes are 0, 1, 48 (exactly 64 Base64
// characters), 49, and (2 << 20) + 5 = 2,097,157. The CIF/NIF is also given with spaces, a dash, a
// dot or lower case, and must still find the same holder.
TEST_F(EngineTest, SignedFilesVerifyAndGiveBackTheSameBytes) {
  struct Case {
    const char* name;
    size_t size;
    const wchar_t* cifNif;
    const char* holder;
  };
  const Case cases[] = {
      {"empty file", 0, kCompany, "EMPRESA DEMO SL - CIF B12345674"},
      {"one byte", 1, kPerson, "GARCIA LOPEZ MARIA - NIF 12345678Z"},
      {"one Base64 line", 48, kCompany, "EMPRESA DEMO SL"},
      {"a line and a bit", 49, L" b-1234.5674 ", "EMPRESA DEMO SL"},
      {"two read buffers and a bit", (2 << 20) + 5, L"12345678z", "GARCIA LOPEZ MARIA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string content = Content(c.size);
    Write(Path(L"plain.bin"), content);
    // The same three file names serve every case, so from the second case on each call writes over
    // a file the previous case left.
    const std::wstring signedAnswer = Firma(Path(L"plain.bin"), c.cifNif, Path(L"signed.kwz"));
    // ASSERT, since without a signed file the verification below has nothing to check; on a
    // mismatch the whole answer is printed.
    ASSERT_EQ(Code(signedAnswer), "00") << Narrow(signedAnswer);
    EXPECT_NE(signedAnswer.find(Utf8ToWide(c.holder)), std::wstring::npos);
    EXPECT_NE(signedAnswer.find(L"Emisor: KWZ DEMO CA RAIZ"), std::wstring::npos);

    const std::wstring verifiedAnswer = Verifica(Path(L"signed.kwz"), Path(L"back.bin"));
    ASSERT_EQ(Code(verifiedAnswer), "00") << Narrow(verifiedAnswer);
    EXPECT_NE(verifiedAnswer.find(L"Fecha de firma: "), std::wstring::npos);
    EXPECT_EQ(Read(Path(L"back.bin")), content);
  }
}

// Every line ends with CR LF and holds at most 64 characters, only the last may be shorter, and
// the decoded bytes are one DER SEQUENCE with nothing after it.
TEST_F(EngineTest, SignedFileIsDerInBase64LinesOf64WithCrLf) {
  const std::string text = Read(Signed(Content(1000), kCompany));
  size_t lines = 0;
  for (size_t at = 0; at < text.size(); ++lines) {
    const size_t end = text.find("\r\n", at);
    ASSERT_NE(end, std::string::npos) << "every line ends with CR LF";
    EXPECT_LE(end - at, 64u);
    // end + 2 < text.size() means another line follows, so this one must be full.
    if (end + 2 < text.size()) {
      EXPECT_EQ(end - at, 64u) << "only the last line is shorter";
    }
    at = end + 2;
  }
  // 1000 bytes of content alone take 1336 Base64 characters, more than 20 lines of 64.
  EXPECT_GT(lines, 20u);
  const std::string der = DecodeBase64(text);
  ASSERT_GE(der.size(), 4u);
  EXPECT_EQ(static_cast<uint8_t>(der[0]), 0x30);
  EXPECT_EQ(static_cast<uint8_t>(der[1]), 0x82) << "definite length in two octets";
  // 0x30 is the SEQUENCE tag and 0x82 says two length octets follow. Their length plus these 4
  // header octets must be the whole: 0x07 0xD0 is 2000, so the DER must be 2004 octets.
  EXPECT_EQ(((static_cast<uint8_t>(der[2]) << 8) | static_cast<uint8_t>(der[3])) + 4u, der.size());
}

// A destination that is the source under another spelling is refused (05)
// before anything is written: the source stays byte for byte, and no
// temporary file is left.
TEST_F(EngineTest, ADestinationThatIsTheSourceIsRefused) {
  const std::string content = Content(5000);
  // Named sx so that the relative spelling .\sx below reaches it.
  const fs::path signedFile = Signed(content, kCompany, L"sx");
  const std::string signedBytes = Read(signedFile);
  Write(Path(L"doc"), content);
  fs::create_directories(Path(L"sub"));
  // A hard link is a second name for the same file, which comparing path text alone would not
  // catch.
  ASSERT_TRUE(CreateHardLinkW(Path(L"otro nombre").c_str(), signedFile.c_str(), nullptr));
  const std::wstring full = signedFile.wstring();
  std::wstring upper = full;
  CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
  wchar_t current[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, current);
  // The working directory becomes dir_ so that .\sx resolves to the signed file. The loop uses
  // only EXPECT, so the restore after it is always reached.
  SetCurrentDirectoryW(dir_.c_str());
  struct Spelling {
    const char* name;
    std::wstring path;
  };
  const Spelling spellings[] = {
      {"the same text", full},
      {"\\\\?\\ prefix", L"\\\\?\\" + full},
      {"\\\\.\\ prefix", L"\\\\.\\" + full},
      {"upper case", upper},
      {"relative with .\\", L".\\sx"},
      {"through ..\\", (dir_ / L"sub" / L".." / L"sx").wstring()},
      {"a hard link", Path(L"otro nombre").wstring()},
  };
  for (const Spelling& s : spellings) {
    SCOPED_TRACE(s.name);
    // Full path as source, another spelling as destination: refused with 05 and a message saying
    // it is the source file itself.
    const std::wstring verified = Verifica(full, s.path);
    EXPECT_EQ(Code(verified), "05") << Narrow(verified);
    EXPECT_NE(verified.find(L"es el propio fichero de origen"), std::wstring::npos) << Narrow(verified);
    // Also with the roles swapped, and when signing, whichever side carries the other spelling.
    const std::wstring verifiedBack = Verifica(s.path, full);
    EXPECT_EQ(Code(verifiedBack), "05") << Narrow(verifiedBack);
    EXPECT_EQ(Code(Firma(full, kCompany, s.path)), "05");
    EXPECT_EQ(Read(signedFile), signedBytes);
  }
  SetCurrentDirectoryW(current);
  // A destination that really is another file is still replaced.
  EXPECT_EQ(Code(Verifica(full, Path(L"doc"))), "00") << "another file is replaced as before";
  EXPECT_EQ(Read(Path(L"doc")), content);
  // Exactly these entries, so a temporary file left by any attempt would show up here.
  EXPECT_EQ(Files(), (std::vector<fs::path>{L"doc", L"otro nombre", L"plain.bin", L"sub", L"sx"}))
      << "no temporary file left behind";
}

// Every failure: its own code, a message, no output, an existing destination
// untouched and no temporary file left behind.
TEST_F(EngineTest, FailuresAnswerTheirCodeAndLeaveTheDestinationAlone) {
  const std::string content = Content(3000);
  const fs::path good = Signed(content, kCompany, L"good.kwz");
  const fs::path revoked = Signed(content, kRevoked, L"revoked.kwz");
  const fs::path untrusted = Signed(content, kUntrusted, L"untrusted.kwz");
  const fs::path noCrl = Signed(content, kNoCrl, L"nocrl.kwz");

  std::string der = DecodeBase64(Read(good));
  std::string tamperedContent = der;
  // Flips the lowest bit of one of 40 content bytes found inside the DER, so the structure still
  // parses but the document no longer matches its digest (22).
  tamperedContent[tamperedContent.find(content.substr(100, 40)) + 10] ^= 1;
  Write(Path(L"tampered-content.kwz"), EncodeBase64(tamperedContent));
  std::string tamperedSignature = der;
  tamperedSignature.back() ^= 1;  // the signature is the last element
  Write(Path(L"tampered-signature.kwz"), EncodeBase64(tamperedSignature));
  // Without its last 300 octets the DER's declared lengths run past the end (20).
  Write(Path(L"truncated.kwz"), EncodeBase64(der.substr(0, der.size() - 300)));
  Write(Path(L"not-base64.kwz"), "esto no es un documento firmado\r\n");
  // Valid Base64 whose bytes are the plain content, not a CMS structure.
  Write(Path(L"not-cms.kwz"), EncodeBase64(content));
  fs::create_directories(Path(L"folder"));
  Write(Path(L"readonly.out"), "old");
  SetFileAttributesW(Path(L"readonly.out").c_str(), FILE_ATTRIBUTE_READONLY);

  const std::wstring source = Path(L"plain.bin");
  const std::wstring missing = Path(L"missing.bin");
  const std::wstring destination = Path(L"existing.out");
  const std::wstring inMissingFolder = Path(L"no-such-folder") / L"out.kwz";
  struct Case {
    const char* name;
    std::function<std::wstring()> run;
    const char* code;
  };
  // By the table, codes 01 to 06 cover names, paths and the CIF/NIF, 10 to 12 the choice of
  // signing certificate, and 20 to 27 reading and checking a signed file. A CIF/NIF of only a
  // space, a dash and a dot counts as none (06).
  const Case cases[] = {
      {"sign: no source name", [&] { return Firma(L"", kCompany, destination); }, "01"},
      {"sign: missing source", [&] { return Firma(missing, kCompany, destination); }, "02"},
      {"sign: source is a folder", [&] { return Firma(Path(L"folder"), kCompany, destination); }, "02"},
      {"sign: no destination name", [&] { return Firma(source, kCompany, L""); }, "04"},
      {"sign: destination is a folder", [&] { return Firma(source, kCompany, Path(L"folder")); }, "05"},
      {"sign: read-only destination", [&] { return Firma(source, kCompany, Path(L"readonly.out")); }, "05"},
      {"sign: destination folder missing", [&] { return Firma(source, kCompany, inMissingFolder); }, "05"},
      {"sign: no CIF/NIF", [&] { return Firma(source, L" -. ", destination); }, "06"},
      {"sign: nobody has that CIF", [&] { return Firma(source, L"A58818501", destination); }, "10"},
      {"sign: certificate without key", [&] { return Firma(source, kWithoutKey, destination); }, "11"},
      {"sign: expired certificate", [&] { return Firma(source, kExpired, destination); }, "12"},
      {"verify: no source name", [&] { return Verifica(L"", destination); }, "01"},
      {"verify: missing source", [&] { return Verifica(missing, destination); }, "02"},
      {"verify: no destination name", [&] { return Verifica(good, L""); }, "04"},
      {"verify: read-only destination", [&] { return Verifica(good, Path(L"readonly.out")); }, "05"},
      {"verify: not Base64", [&] { return Verifica(Path(L"not-base64.kwz"), destination); }, "20"},
      {"verify: Base64 but no signature", [&] { return Verifica(Path(L"not-cms.kwz"), destination); }, "20"},
      {"verify: truncated", [&] { return Verifica(Path(L"truncated.kwz"), destination); }, "20"},
      {"verify: tampered content", [&] { return Verifica(Path(L"tampered-content.kwz"), destination); }, "22"},
      {"verify: tampered signature", [&] { return Verifica(Path(L"tampered-signature.kwz"), destination); }, "23"},
      {"verify: untrusted root", [&] { return Verifica(untrusted, destination); }, "24"},
      {"verify: revoked", [&] { return Verifica(revoked, destination); }, "26"},
      {"verify: CRL unreachable", [&] { return Verifica(noCrl, destination); }, "27"},
  };
  // Written only now; the lambdas capture by reference and read it when run.
  Write(source, content);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Reset before each case, so a case that wrote the destination fails here instead of hiding
    // behind an earlier one.
    Write(destination, "old");
    const std::vector<fs::path> before = Files();
    const std::wstring answer = c.run();
    EXPECT_EQ(Code(answer), c.code) << Narrow(answer);
    // More than 20 characters: the two-digit code alone is not an answer.
    EXPECT_GT(answer.size(), 20u) << "a message follows the code";
    EXPECT_EQ(Read(destination), "old");
    EXPECT_EQ(Read(Path(L"readonly.out")), "old");
    EXPECT_EQ(Files(), before);
  }
}

// A batch learns its destination folder's names once; a destination that
// appears there afterwards is still checked, and replaced only as an
// existing one would be.
TEST_F(EngineTest, ABatchHeedsDestinationsThatAppearDuringIt) {
  const std::wstring good = Signed(Content(300), kCompany);
  // One session shared through context by every call below; it must outlive them.
  OperationSession session;
  OperationContext context;
  context.session = &session;
  // Lists the folder, where none of the names below is yet.
  ASSERT_EQ(Code(Verifica(good, Path(L"first.out"), context)), "00");

  // Made only after the first call, so the session's earlier listing of the folder lacks them.
  Write(Path(L"readonly.out"), "old");
  SetFileAttributesW(Path(L"readonly.out").c_str(), FILE_ATTRIBUTE_READONLY);
  fs::create_directories(Path(L"folder.out"));
  Write(Path(L"plain.out"), "old");
  // A signed file that appears now, verified onto itself under another case.
  fs::copy_file(good, Path(L"new.out"));
  const std::string newBytes = Read(Path(L"new.out"));
  const std::vector<fs::path> before = Files();
  {
    // The names differ only in case and point to one file that appeared after the listing; the
    // file is still refused with 05 and left intact.
    const std::wstring answer = Verifica(Path(L"new.out"), Path(L"NEW.OUT"), context);
    EXPECT_EQ(Code(answer), "05") << Narrow(answer);
    EXPECT_EQ(Read(Path(L"new.out")), newBytes);
    EXPECT_EQ(Files(), before) << "nothing left behind";
  }
  for (const wchar_t* name : {L"readonly.out", L"READONLY.OUT", L"folder.out"}) {
    SCOPED_TRACE(Narrow(name));
    const std::wstring answer = Verifica(good, Path(name), context);
    EXPECT_EQ(Code(answer), "05") << Narrow(answer);
    EXPECT_EQ(Files(), before) << "nothing left behind";
  }
  EXPECT_EQ(Read(Path(L"readonly.out")), "old");
  EXPECT_TRUE(fs::is_directory(Path(L"folder.out")));

  // Plain.out differs only in case from plain.out. The unchanged listing shows the file was
  // replaced in place, with no second entry.
  ASSERT_EQ(Code(Verifica(good, Path(L"Plain.out"), context)), "00");
  EXPECT_EQ(Read(Path(L"plain.out")), Content(300)) << "replaced, as an existing destination is";
  EXPECT_EQ(Files(), before);
  // The batch's own outputs are replaced too, also when signing.
  ASSERT_EQ(Code(Firma(Path(L"plain.out"), kCompany, Path(L"first.out"), context)), "00");
  ASSERT_EQ(Code(Verifica(Path(L"first.out"), Path(L"first.out.back"), context)), "00");
  EXPECT_EQ(Read(Path(L"first.out.back")), Content(300));
}

TEST_F(EngineTest, SignsWithAKeyOfAnOlderRsaProvider) {
  // Its key lives in an older RSA provider's container (PROV_RSA_FULL), as
  // keys imported long ago often do.
  const MyStoreCertificate certificate({L"kwz-engine-test-rsa-full", L"PRUEBA PROVEEDOR ANTIGUO - NIF 66666666Q",
                                        MS_ENHANCED_PROV_W, PROV_RSA_FULL});
  ASSERT_TRUE(certificate.added());
  Write(Path(L"plain.bin"), Content(777));
  // Found by the NIF 66666666Q in the added certificate's subject.
  const std::wstring answer = Firma(Path(L"plain.bin"), L"66666666Q", Path(L"old.kwz"));
  ASSERT_EQ(Code(answer), "00") << Narrow(answer);
  // Self-signed, so not trusted; but the signature itself checks out (not 23).
  EXPECT_EQ(Code(Verifica(Path(L"old.kwz"), Path(L"out.bin"))), "24");
}

// Removes the demo root from the trusted roots for the test's duration.
class DemoRootRemoved {
 public:
  // Finds the demo root in the current user's Root store by subject text, keeps its encoded bytes
  // and deletes it. If it is absent, nothing is saved and removed() is false.
  DemoRootRemoved() {
    ScopedCertStore root = OpenRoot();
    PCCERT_CONTEXT found = CertFindCertificateInStore(root.get(), X509_ASN_ENCODING, 0, CERT_FIND_SUBJECT_STR_W,
                                                      L"KWZ DEMO CA RAIZ", nullptr);
    if (!found) return;
    // Copied before the deletion, which releases found.
    saved_.assign(found->pbCertEncoded, found->pbCertEncoded + found->cbCertEncoded);
    CertDeleteCertificateFromStore(found);
    // Wine writes a deletion back only on an explicit commit.
    CertControlStore(root.get(), 0, CERT_STORE_CTRL_COMMIT, nullptr);
    CertCloseStore(root.release(), 0);
  }
  // Replace-existing lets the restore succeed even if the root is already back.
  ~DemoRootRemoved() {
    if (saved_.empty()) return;
    ScopedCertStore root = OpenRoot();
    CertAddEncodedCertificateToStore(root.get(), X509_ASN_ENCODING, saved_.data(), static_cast<DWORD>(saved_.size()),
                                     CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
    CertCloseStore(root.release(), 0);
  }
  bool removed() const { return !saved_.empty(); }

 private:
  static ScopedCertStore OpenRoot() {
    return ScopedCertStore(CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"Root"));
  }
  // Encoded bytes of the removed root; empty when nothing was removed.
  std::vector<BYTE> saved_;
};

// While the demo root is out of the Root store the file fails with 24 and writes no output. After
// the block's destructor restores it, the file verifies with 00.
TEST_F(EngineTest, TrustComesFromTheSystemRootStore) {
  const fs::path good = Signed(Content(100), kCompany);
  {
    DemoRootRemoved withoutRoot;
    ASSERT_TRUE(withoutRoot.removed());
    EXPECT_EQ(Code(Verifica(good, Path(L"out.bin"))), "24");
    EXPECT_FALSE(fs::exists(Path(L"out.bin")));
  }
  EXPECT_EQ(Code(Verifica(good, Path(L"out.bin"))), "00");
}

}  // namespace
}  // namespace kwz::taxagency
