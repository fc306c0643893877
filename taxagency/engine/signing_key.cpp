/*
 * Opens the private key that a certificate's key-provider record points at, and signs SHA-256
 * digests with it. SigningKey::Open reads the CERT_KEY_PROV_INFO property and picks OpenCngKey or
 * OpenCryptoApiKey by its provider type. Each of those returns nullptr on any failure to open.
 * Later failures are thrown from SignSha256 as EngineError(kSigningFailed), with the system code
 * in hexadecimal. Each key object owns its provider handle for its whole life.
 */
#include "taxagency/engine/signing_key.h"

#include <ncrypt.h>

#include <algorithm>
#include <string>
#include <vector>

#include "runtime/scoped_win.h"
#include "taxagency/format/status.h"

namespace kwz::taxagency {
namespace {

// Formats a Win32 or NCrypt code as eight hexadecimal digits, so 5 becomes "código 0x00000005";
// the text fits the 32-character buffer.
std::wstring ErrorCode(DWORD error) {
  wchar_t text[32];
  swprintf(text, 32, L"código 0x%08lX", static_cast<unsigned long>(error));
  return text;
}

// A key in a CryptoAPI container.
class CryptoApiKey : public SigningKey {
 public:
  CryptoApiKey(ScopedCryptProv provider, DWORD keySpec) : provider_(std::move(provider)), keySpec_(keySpec) {}

  // HP_HASHVAL installs the caller's finished digest, so nothing is hashed here; the hash object
  // only tells CryptSignHashW which algorithm to name in the PKCS#1 padding.
  Bytes SignSha256(const Sha256Digest& digest) override {
    ScopedCryptHash hash;
    if (!CryptCreateHash(provider_.get(), CALG_SHA_256, 0, 0, hash.put()) ||
        !CryptSetHashParam(hash.get(), HP_HASHVAL, digest.data(), 0)) {
      throw EngineError(Status::kSigningFailed, ErrorCode(GetLastError()));
    }
    DWORD size = 0;
    // The first call has no buffer and only reports the signature size; the second call fills a
    // buffer of that size.
    if (!CryptSignHashW(hash.get(), keySpec_, nullptr, 0, nullptr, &size)) {
      throw EngineError(Status::kSigningFailed, ErrorCode(GetLastError()));
    }
    Bytes signature(size);
    if (!CryptSignHashW(hash.get(), keySpec_, nullptr, 0, signature.data(), &size)) {
      throw EngineError(Status::kSigningFailed, ErrorCode(GetLastError()));
    }
    signature.resize(size);
    std::reverse(signature.begin(), signature.end());  // CryptoAPI answers little-endian
    return signature;
  }

 private:
  ScopedCryptProv provider_;
  DWORD keySpec_;
};

// A key of a CNG key storage provider.
class CngKey : public SigningKey {
 public:
  CngKey(ScopedNCryptHandle provider, ScopedNCryptHandle key) : provider_(std::move(provider)), key_(std::move(key)) {}

  Bytes SignSha256(const Sha256Digest& digest) override {
    // The padding names SHA-256 so the provider builds the DigestInfo for it. As on the CryptoAPI
    // path, the first call asks for the size and the second signs. CNG already answers big-endian,
    // so nothing is reversed.
    BCRYPT_PKCS1_PADDING_INFO padding{BCRYPT_SHA256_ALGORITHM};
    DWORD size = 0;
    SECURITY_STATUS status = NCryptSignHash(key_.get(), &padding, const_cast<uint8_t*>(digest.data()),
                                            static_cast<DWORD>(digest.size()), nullptr, 0, &size, BCRYPT_PAD_PKCS1);
    if (status != ERROR_SUCCESS) throw EngineError(Status::kSigningFailed, ErrorCode(status));
    Bytes signature(size);
    status = NCryptSignHash(key_.get(), &padding, const_cast<uint8_t*>(digest.data()),
                            static_cast<DWORD>(digest.size()), signature.data(), size, &size, BCRYPT_PAD_PKCS1);
    if (status != ERROR_SUCCESS) throw EngineError(Status::kSigningFailed, ErrorCode(status));
    signature.resize(size);
    return signature;
  }

 private:
  // Declared before key_ so it is destroyed after it: the key handle is released while its
  // provider is still open.
  ScopedNCryptHandle provider_;
  ScopedNCryptHandle key_;
};

bool CanHashSha256(HCRYPTPROV provider) {
  ScopedCryptHash hash;
  return CryptCreateHash(provider, CALG_SHA_256, 0, 0, hash.put());
}

std::unique_ptr<SigningKey> OpenCryptoApiKey(const CRYPT_KEY_PROV_INFO& info) {
  // CRYPT_SILENT makes acquiring fail rather than show a prompt. The machine-keyset bit is kept
  // from the record, so a machine container is looked up in the machine store.
  const DWORD flags = CRYPT_SILENT | (info.dwFlags & CRYPT_MACHINE_KEYSET);
  ScopedCryptProv provider;
  if (!CryptAcquireContextW(provider.put(), info.pwszContainerName, info.pwszProvName, info.dwProvType, flags)) {
    return nullptr;
  }
  ScopedCryptKey key;
  // Fails when the container holds no key of the recorded specification, so a certificate without
  // a usable key gives nullptr here rather than failing at signing.
  if (!CryptGetUserKey(provider.get(), info.dwKeySpec, key.put())) return nullptr;
  if (!CanHashSha256(provider.get()) && info.dwProvType == PROV_RSA_FULL) {
    // The older RSA providers cannot hash with SHA-256; the AES provider
    // reads the same containers and can.
    ScopedCryptProv aes;
    if (!CryptAcquireContextW(aes.put(), info.pwszContainerName, MS_ENH_RSA_AES_PROV_W, PROV_RSA_AES, flags)) {
      return nullptr;
    }
    provider = std::move(aes);
  }
  return std::make_unique<CryptoApiKey>(std::move(provider), info.dwKeySpec);
}

std::unique_ptr<SigningKey> OpenCngKey(const CRYPT_KEY_PROV_INFO& info) {
  ScopedNCryptHandle provider;
  if (NCryptOpenStorageProvider(provider.put(), info.pwszProvName, 0) != ERROR_SUCCESS) return nullptr;
  ScopedNCryptHandle key;
  const DWORD flags = info.dwFlags & NCRYPT_MACHINE_KEY_FLAG;
  if (NCryptOpenKey(provider.get(), key.put(), info.pwszContainerName, info.dwKeySpec, flags) != ERROR_SUCCESS) {
    return nullptr;
  }
  return std::make_unique<CngKey>(std::move(provider), std::move(key));
}

}  // namespace

std::unique_ptr<SigningKey> SigningKey::Open(PCCERT_CONTEXT cert) {
  DWORD size = 0;
  // The property is asked for first with no buffer, to get its size, then read; a certificate
  // without it returns nullptr. The record's strings point into buffer, so info stays valid only
  // while buffer lives, which covers both open calls.
  if (!CertGetCertificateContextProperty(cert, CERT_KEY_PROV_INFO_PROP_ID, nullptr, &size)) return nullptr;
  std::vector<uint8_t> buffer(size);
  if (!CertGetCertificateContextProperty(cert, CERT_KEY_PROV_INFO_PROP_ID, buffer.data(), &size)) return nullptr;
  const auto& info = *reinterpret_cast<const CRYPT_KEY_PROV_INFO*>(buffer.data());
  // A provider type of 0 marks a CNG key storage provider.
  return info.dwProvType == 0 ? OpenCngKey(info) : OpenCryptoApiKey(info);
}

}  // namespace kwz::taxagency
