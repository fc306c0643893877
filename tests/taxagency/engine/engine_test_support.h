#pragma once
// Helpers of the engine's tests under Wine: the demo certificates that
// tools/pki/setup-pki.sh has put into the prefix (see make-pki.sh for who is
// who), files, answers, a work folder per test, and certificates made for
// one test in the user's "My" store.

#include <windows.h>
#include <wincrypt.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/scoped_win.h"
#include "taxagency/engine/operations.h"

namespace kwz::taxagency::testing {

namespace fs = std::filesystem;

constexpr wchar_t kCompany[] = L"B12345674";   // EMPRESA DEMO SL
constexpr wchar_t kPerson[] = L"12345678Z";    // GARCIA LOPEZ MARIA
constexpr wchar_t kExpired[] = L"11111111H";
constexpr wchar_t kRevoked[] = L"22222222J";
constexpr wchar_t kWithoutKey[] = L"33333333P";
constexpr wchar_t kUntrusted[] = L"44444444A";
constexpr wchar_t kNoCrl[] = L"55555555K";

inline std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void Write(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string Code(const std::wstring& answer) {
  return std::string(answer.begin(), answer.begin() + std::min<size_t>(2, answer.size()));
}

inline std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

inline bool Contains(const std::wstring& text, const wchar_t* part) { return text.find(part) != std::wstring::npos; }

inline std::string Content(size_t size) {
  std::string content(size, '\0');
  for (size_t i = 0; i < size; ++i) content[i] = static_cast<char>((i * 7919) >> 3);
  return content;
}

// A folder of its own per test, with a name beyond the ANSI code page:
// paths must travel as UTF-16.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           (L"kwz-engine-test \u00f1\u20ac\u4e2d-" + std::to_wstring(GetCurrentProcessId()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
      SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    fs::remove_all(dir_);
  }

  fs::path Path(const wchar_t* name) const { return dir_ / name; }

  // Signs `content` as `signer` into a new file and returns its path.
  fs::path Signed(const std::string& content, const wchar_t* signer, const wchar_t* name = L"signed.kwz") {
    Write(Path(L"plain.bin"), content);
    const std::wstring answer = Firma(Path(L"plain.bin"), signer, Path(name));
    EXPECT_EQ(Code(answer), "00") << Narrow(answer);
    return Path(name);
  }

  // The names in the test's folder, hidden ones included.
  std::vector<fs::path> Files() const {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir_)) files.push_back(entry.path().filename());
    std::sort(files.begin(), files.end());
    return files;
  }

  fs::path dir_;
};

// A self-signed certificate added to the current user's "My" store for one
// test, with its key in a container of its own (or with no key record at
// all), and removed again with its container afterwards.
class MyStoreCertificate {
 public:
  struct Wanted {
    const wchar_t* container;
    const wchar_t* commonName;
    const wchar_t* provider = MS_ENH_RSA_AES_PROV_W;
    DWORD providerType = PROV_RSA_AES;
    bool expired = false;  // valid during 2020 only
    bool withKey = true;   // false: the store keeps the certificate alone
    // One more attribute of the subject before the common name (say
    // organizationIdentifier "2.5.4.97", "VATES-A11111111"), or none.
    const char* attributeOid = nullptr;
    const wchar_t* attributeValue = L"";
    BYTE keyUsage = 0;  // CERT_*_KEY_USAGE bits of a key usage extension; 0: none
  };

  explicit MyStoreCertificate(const Wanted& wanted) : wanted_(wanted) {
    ScopedCryptProv provider;
    if (!CryptAcquireContextW(provider.put(), wanted.container, wanted.provider, wanted.providerType, CRYPT_NEWKEYSET) &&
        !CryptAcquireContextW(provider.put(), wanted.container, wanted.provider, wanted.providerType, 0)) {
      return;
    }
    ScopedCryptKey key;
    if (!CryptGenKey(provider.get(), AT_KEYEXCHANGE, 1024u << 16, key.put())) return;
    const auto attribute = [](const char* oid, const wchar_t* value) {
      return CERT_RDN_ATTR{const_cast<char*>(oid), CERT_RDN_UTF8_STRING,
                           {static_cast<DWORD>(wcslen(value) * sizeof(wchar_t)),
                            reinterpret_cast<BYTE*>(const_cast<wchar_t*>(value))}};
    };
    CERT_RDN_ATTR attributes[] = {attribute(wanted.attributeOid, wanted.attributeValue),
                                  attribute(szOID_COMMON_NAME, wanted.commonName)};
    CERT_RDN rdns[] = {{1, &attributes[0]}, {1, &attributes[1]}};
    CERT_NAME_INFO nameInfo{2, rdns};
    if (!wanted.attributeOid) nameInfo = {1, &rdns[1]};
    BYTE name[512];
    CERT_NAME_BLOB subject{sizeof name, name};
    if (!CryptEncodeObject(X509_ASN_ENCODING, X509_UNICODE_NAME, &nameInfo, name, &subject.cbData)) return;
    CRYPT_KEY_PROV_INFO info{};
    info.pwszContainerName = const_cast<wchar_t*>(wanted.container);
    info.pwszProvName = const_cast<wchar_t*>(wanted.provider);
    info.dwProvType = wanted.providerType;
    info.dwKeySpec = AT_KEYEXCHANGE;
    SYSTEMTIME start{2020, 1, 0, 1, 0, 0, 0, 0}, end{2020, 12, 0, 31, 0, 0, 0, 0};
    BYTE usageBits = wanted.keyUsage;
    CRYPT_BIT_BLOB usage{1, &usageBits, 0};
    BYTE usageDer[16];
    DWORD usageSize = sizeof usageDer;
    CERT_EXTENSION usageExtension{const_cast<char*>(szOID_KEY_USAGE), TRUE, {0, usageDer}};
    CERT_EXTENSIONS extensions{0, &usageExtension};
    if (wanted.keyUsage != 0) {
      if (!CryptEncodeObject(X509_ASN_ENCODING, X509_KEY_USAGE, &usage, usageDer, &usageSize)) return;
      usageExtension.Value.cbData = usageSize;
      extensions.cExtension = 1;
    }
    ScopedCertContext cert(CertCreateSelfSignCertificate(provider.get(), &subject, 0, &info, nullptr,
                                                         wanted.expired ? &start : nullptr,
                                                         wanted.expired ? &end : nullptr, &extensions));
    if (!cert) return;
    ScopedCertStore my = OpenMy();
    added_ = wanted.withKey ? CertAddCertificateContextToStore(my.get(), cert.get(), CERT_STORE_ADD_NEW, nullptr)
                          : CertAddEncodedCertificateToStore(my.get(), X509_ASN_ENCODING, cert.get()->pbCertEncoded,
                                                             cert.get()->cbCertEncoded, CERT_STORE_ADD_NEW, nullptr);
    thumbprint_.resize(20);
    DWORD size = 20;
    CertGetCertificateContextProperty(cert.get(), CERT_SHA1_HASH_PROP_ID, thumbprint_.data(), &size);
  }
  MyStoreCertificate(const MyStoreCertificate&) = delete;
  MyStoreCertificate& operator=(const MyStoreCertificate&) = delete;
  ~MyStoreCertificate() {
    ScopedCertStore my = OpenMy();
    CRYPT_HASH_BLOB hash{static_cast<DWORD>(thumbprint_.size()), thumbprint_.data()};
    if (PCCERT_CONTEXT found =
            CertFindCertificateInStore(my.get(), X509_ASN_ENCODING, 0, CERT_FIND_SHA1_HASH, &hash, nullptr)) {
      CertDeleteCertificateFromStore(found);
      // Wine writes a deletion back only on an explicit commit.
      CertControlStore(my.get(), 0, CERT_STORE_CTRL_COMMIT, nullptr);
    }
    HCRYPTPROV gone = 0;
    CryptAcquireContextW(&gone, wanted_.container, wanted_.provider, wanted_.providerType, CRYPT_DELETEKEYSET);
  }
  bool added() const { return added_; }

 private:
  static ScopedCertStore OpenMy() {
    return ScopedCertStore(CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"My"));
  }

  Wanted wanted_;
  bool added_ = false;
  std::vector<BYTE> thumbprint_;
};

}  // namespace kwz::taxagency::testing
