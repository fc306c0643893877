// kwz-pki-import: puts the demo and test certificates made by make-pki.sh
// into the current user's certificate stores (run under Wine, or on Windows).
//
//   kwz-pki-import.exe {root CERT.der | user CERT.der KEY.blob|- | crl FILE}...
//
//   root  adds a certificate to the current user's "Root" store (trusted).
//         Not the local machine's: under Wine that one cannot lose a
//         certificate again, and tests take the demo root away for a while.
//   user  adds a certificate to the current user's "My" store; with a key
//         (an MS PRIVATEKEYBLOB) the key goes into a PROV_RSA_AES container
//         of its own, named after the certificate's SHA-1 thumbprint, and the
//         certificate records it (AT_KEYEXCHANGE). "-" adds it without a key.
//   crl   copies a file to C:\kwz-pki\, where the CRL distribution points of
//         the demo certificates point.
//
// Running it again replaces what it added before: a certificate with the same
// subject in the same store is removed first. Exit status 0 on success.

#include <windows.h>
#include <shellapi.h>
#include <wincrypt.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/scoped_win.h"
#include "runtime/win_text.h"

namespace {

using kwz::ScopedCertContext;
using kwz::ScopedCertStore;
using kwz::ScopedCryptKey;
using kwz::ScopedCryptProv;
using kwz::ScopedFile;

constexpr DWORD kEncoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;
constexpr wchar_t kCrlFolder[] = L"C:\\kwz-pki";

[[noreturn]] void Fail(const std::wstring& what) {
  DWORD error = GetLastError();
  throw std::runtime_error(kwz::WideToUtf8(what) + " (error 0x" + [&] {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08lx", static_cast<unsigned long>(error));
    return std::string(hex);
  }() + ")");
}

std::vector<BYTE> ReadWholeFile(const std::wstring& path) {
  ScopedFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file) Fail(L"cannot open " + path);
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.get(), &size) || size.QuadPart > (1 << 20)) Fail(L"cannot size " + path);
  std::vector<BYTE> bytes(static_cast<size_t>(size.QuadPart));
  DWORD got = 0;
  if (!ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) || got != bytes.size()) {
    Fail(L"cannot read " + path);
  }
  return bytes;
}

ScopedCertContext LoadCertificate(const std::wstring& path) {
  std::vector<BYTE> der = ReadWholeFile(path);
  ScopedCertContext cert(CertCreateCertificateContext(kEncoding, der.data(), static_cast<DWORD>(der.size())));
  if (!cert) Fail(L"not a DER certificate: " + path);
  return cert;
}

ScopedCertStore OpenSystemStore(DWORD location, const wchar_t* name) {
  ScopedCertStore store(CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, location, name));
  if (!store) Fail(std::wstring(L"cannot open store ") + name);
  return store;
}

// Removes every certificate of `store` with the subject of `cert`.
void RemoveSameSubject(HCERTSTORE store, PCCERT_CONTEXT cert) {
  std::vector<PCCERT_CONTEXT> doomed;
  PCCERT_CONTEXT found = nullptr;
  while ((found = CertFindCertificateInStore(store, kEncoding, 0, CERT_FIND_SUBJECT_NAME,
                                             &cert->pCertInfo->Subject, found)) != nullptr) {
    doomed.push_back(CertDuplicateCertificateContext(found));
  }
  for (PCCERT_CONTEXT c : doomed) CertDeleteCertificateFromStore(c);  // frees c
}

// Adds `cert` to `store` in place of any with its subject, and writes the
// store back: Wine keeps the removals of a system store, and then the
// addition too, in memory until told to commit (closing is not enough).
void AddAndClose(ScopedCertStore store, PCCERT_CONTEXT cert) {
  RemoveSameSubject(store.get(), cert);
  if (!CertAddCertificateContextToStore(store.get(), cert, CERT_STORE_ADD_REPLACE_EXISTING, nullptr)) {
    Fail(L"cannot add the certificate to the store");
  }
  if (!CertControlStore(store.get(), 0, CERT_STORE_CTRL_COMMIT, nullptr)) Fail(L"cannot write the store back");
  if (!CertCloseStore(store.release(), 0)) Fail(L"cannot close the store");
}

std::wstring ContainerName(PCCERT_CONTEXT cert) {
  BYTE hash[20];
  DWORD size = sizeof hash;
  if (!CertGetCertificateContextProperty(cert, CERT_SHA1_HASH_PROP_ID, hash, &size)) Fail(L"no thumbprint");
  std::wstring name = L"kwz-";
  for (DWORD i = 0; i < size; ++i) {
    wchar_t hex[3];
    std::swprintf(hex, 3, L"%02x", hash[i]);
    name += hex;
  }
  return name;
}

// Puts the key into a container of its own and records it on `cert`.
void AttachKey(PCCERT_CONTEXT cert, const std::wstring& blobPath) {
  std::vector<BYTE> blob = ReadWholeFile(blobPath);
  std::wstring container = ContainerName(cert);
  ScopedCryptProv prov;
  if (!CryptAcquireContextW(prov.put(), container.c_str(), MS_ENH_RSA_AES_PROV_W, PROV_RSA_AES, CRYPT_NEWKEYSET) &&
      !CryptAcquireContextW(prov.put(), container.c_str(), MS_ENH_RSA_AES_PROV_W, PROV_RSA_AES, 0)) {
    Fail(L"cannot create key container " + container);
  }
  ScopedCryptKey key;
  if (!CryptImportKey(prov.get(), blob.data(), static_cast<DWORD>(blob.size()), 0, 0, key.put())) {
    Fail(L"cannot import key " + blobPath);
  }
  CRYPT_KEY_PROV_INFO info{};
  info.pwszContainerName = container.data();
  info.pwszProvName = const_cast<wchar_t*>(MS_ENH_RSA_AES_PROV_W);
  info.dwProvType = PROV_RSA_AES;
  info.dwKeySpec = AT_KEYEXCHANGE;
  if (!CertSetCertificateContextProperty(cert, CERT_KEY_PROV_INFO_PROP_ID, 0, &info)) {
    Fail(L"cannot record the key on the certificate");
  }
}

void CopyCrl(const std::wstring& path) {
  CreateDirectoryW(kCrlFolder, nullptr);
  size_t slash = path.find_last_of(L"\\/");
  std::wstring target = std::wstring(kCrlFolder) + L"\\" + path.substr(slash == std::wstring::npos ? 0 : slash + 1);
  if (!CopyFileW(path.c_str(), target.c_str(), FALSE)) Fail(L"cannot copy " + path + L" to " + target);
}

int Run(const std::vector<std::wstring>& args) {
  for (size_t i = 0; i < args.size();) {
    const std::wstring& verb = args[i];
    if (verb == L"root" && i + 1 < args.size()) {
      ScopedCertContext cert = LoadCertificate(args[i + 1]);
      AddAndClose(OpenSystemStore(CERT_SYSTEM_STORE_CURRENT_USER, L"Root"), cert.get());
      i += 2;
    } else if (verb == L"user" && i + 2 < args.size()) {
      ScopedCertContext cert = LoadCertificate(args[i + 1]);
      if (args[i + 2] != L"-") AttachKey(cert.get(), args[i + 2]);
      AddAndClose(OpenSystemStore(CERT_SYSTEM_STORE_CURRENT_USER, L"My"), cert.get());
      i += 3;
    } else if (verb == L"crl" && i + 1 < args.size()) {
      CopyCrl(args[i + 1]);
      i += 2;
    } else {
      std::fprintf(stderr, "usage: kwz-pki-import {root CERT | user CERT KEYBLOB|- | crl FILE}...\n");
      return 2;
    }
  }
  return 0;
}

}  // namespace

int main() {
  int count = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::wstring> args;
  for (int i = 1; i < count; ++i) args.emplace_back(argv[i]);
  LocalFree(argv);
  try {
    return Run(args);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kwz-pki-import: %s\n", e.what());
    return 1;
  }
}
