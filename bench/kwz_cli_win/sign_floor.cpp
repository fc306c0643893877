// The least that signing a file costs under Wine: bare RSA signatures of a
// SHA-256 digest with the key of a certificate of "My", through the call the
// key's provider answers to (CryptSignHash for a CryptoAPI container,
// NCryptSignHash for a CNG key). Prints "signatures per second: N".
//
//   sign_floor.exe SUBJECT-TEXT SECONDS
//
// SUBJECT-TEXT picks the certificate (the first of "My" whose subject holds
// it); the key is opened once and signs for about SECONDS.

#include <windows.h>
#include <wincrypt.h>
#include <ncrypt.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

double Now() {
  static const double frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<double>(f.QuadPart);
  }();
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  return static_cast<double>(counter.QuadPart) / frequency;
}

// One signature of a fixed digest; false on failure.
bool SignOnce(HCRYPTPROV_OR_NCRYPT_KEY_HANDLE key, DWORD keySpec) {
  BYTE digest[32] = {1, 2, 3};
  BYTE signature[1024];
  DWORD size = sizeof signature;
  if (keySpec == CERT_NCRYPT_KEY_SPEC) {
    BCRYPT_PKCS1_PADDING_INFO padding{BCRYPT_SHA256_ALGORITHM};
    return NCryptSignHash(key, &padding, digest, sizeof digest, signature, size, &size, BCRYPT_PAD_PKCS1) ==
           ERROR_SUCCESS;
  }
  HCRYPTHASH hash = 0;
  bool ok = CryptCreateHash(key, CALG_SHA_256, 0, 0, &hash) && CryptSetHashParam(hash, HP_HASHVAL, digest, 0) &&
            CryptSignHashW(hash, keySpec, nullptr, 0, signature, &size);
  if (hash) CryptDestroyHash(hash);
  return ok;
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv || argc != 3) {
    std::fprintf(stderr, "uso: sign_floor.exe TEXTO-DEL-SUJETO SEGUNDOS\n");
    return 2;
  }
  const double seconds = _wtof(argv[2]);
  HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0,
                                   CERT_SYSTEM_STORE_CURRENT_USER | CERT_STORE_READONLY_FLAG, L"My");
  PCCERT_CONTEXT cert =
      store ? CertFindCertificateInStore(store, X509_ASN_ENCODING, 0, CERT_FIND_SUBJECT_STR_W, argv[1], nullptr)
            : nullptr;
  if (!cert) {
    std::fprintf(stderr, "sign_floor: no certificate\n");
    return 1;
  }
  // AES provider for a CryptoAPI key, so that it can hash with SHA-256.
  HCRYPTPROV_OR_NCRYPT_KEY_HANDLE key = 0;
  DWORD keySpec = 0;
  BOOL mustFree = FALSE;
  if (!CryptAcquireCertificatePrivateKey(cert, CRYPT_ACQUIRE_SILENT_FLAG | CRYPT_ACQUIRE_ALLOW_NCRYPT_KEY_FLAG,
                                         nullptr, &key, &keySpec, &mustFree)) {
    std::fprintf(stderr, "sign_floor: no key\n");
    return 1;
  }
  if (keySpec != CERT_NCRYPT_KEY_SPEC && !SignOnce(key, keySpec)) {
    // An older RSA provider cannot hash with SHA-256: the AES one reads the
    // same container.
    DWORD size = 0;
    CertGetCertificateContextProperty(cert, CERT_KEY_PROV_INFO_PROP_ID, nullptr, &size);
    std::string buffer(size, '\0');
    CertGetCertificateContextProperty(cert, CERT_KEY_PROV_INFO_PROP_ID, buffer.data(), &size);
    const auto& info = *reinterpret_cast<const CRYPT_KEY_PROV_INFO*>(buffer.data());
    HCRYPTPROV aes = 0;
    if (!CryptAcquireContextW(&aes, info.pwszContainerName, MS_ENH_RSA_AES_PROV_W, PROV_RSA_AES, CRYPT_SILENT)) {
      std::fprintf(stderr, "sign_floor: no AES provider\n");
      return 1;
    }
    key = aes;
  }
  if (!SignOnce(key, keySpec)) {
    std::fprintf(stderr, "sign_floor: the key does not sign\n");
    return 1;
  }
  const std::string api = keySpec == CERT_NCRYPT_KEY_SPEC ? "NCryptSignHash" : "CryptSignHash";
  long count = 0;
  const double start = Now();
  double elapsed = 0;
  do {
    for (int i = 0; i < 10; ++i) SignOnce(key, keySpec);
    count += 10;
    elapsed = Now() - start;
  } while (elapsed < seconds);
  std::printf("%s: %ld signatures in %.2f s, signatures per second: %.1f\n", api.c_str(), count, elapsed,
              count / elapsed);
  return 0;
}
