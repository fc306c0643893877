/*
 * Implements SystemStoreApi directly on crypt32, passing store handles and records through as
 * HCERTSTORE values and certificate context pointers. The asserts below let store names and
 * location values reach CertOpenStore without conversion.
 */
#include "certs/crypto_api_system_stores.h"

#include <windows.h>
#include <wincrypt.h>

namespace kwz::certs {
namespace {

// This lets the char16_t name be handed to the wide-string API by a pointer cast.
static_assert(sizeof(wchar_t) == sizeof(char16_t));
// Each store location constant must equal its crypt32 value, because OpenStore ORs the location
// into the flags unchanged.
static_assert(store_location::kCurrentService == CERT_SYSTEM_STORE_CURRENT_SERVICE);
static_assert(store_location::kCurrentUser == CERT_SYSTEM_STORE_CURRENT_USER);
static_assert(store_location::kCurrentUserGroupPolicy == CERT_SYSTEM_STORE_CURRENT_USER_GROUP_POLICY);
static_assert(store_location::kLocalMachine == CERT_SYSTEM_STORE_LOCAL_MACHINE);
static_assert(store_location::kLocalMachineEnterprise == CERT_SYSTEM_STORE_LOCAL_MACHINE_ENTERPRISE);
static_assert(store_location::kLocalMachineGroupPolicy == CERT_SYSTEM_STORE_LOCAL_MACHINE_GROUP_POLICY);
static_assert(store_location::kServices == CERT_SYSTEM_STORE_SERVICES);
static_assert(store_location::kUsers == CERT_SYSTEM_STORE_USERS);

PCCERT_CONTEXT AsContext(SystemStoreApi::Record record) { return static_cast<PCCERT_CONTEXT>(record); }

}  // namespace

SystemStoreApi::Store CryptoApiSystemStores::OpenStore(StoreProvider provider, std::uint32_t location, bool readOnly,
                                                        const std::u16string& name) {
  const DWORD readOnlyFlag = readOnly ? CERT_STORE_READONLY_FLAG : 0;
  const auto* wideName = reinterpret_cast<const wchar_t*>(name.c_str());
  switch (provider) {
    case StoreProvider::kSystem:
      return CertOpenStore(CERT_STORE_PROV_SYSTEM_W, X509_ASN_ENCODING, 0, location | readOnlyFlag, wideName);
    case StoreProvider::kPhysical:
      return CertOpenStore(CERT_STORE_PROV_PHYSICAL_W, X509_ASN_ENCODING, 0, location | readOnlyFlag, wideName);
    // The memory provider ignores location, readOnly and name.
    case StoreProvider::kMemory:
      return CertOpenStore(CERT_STORE_PROV_MEMORY, X509_ASN_ENCODING, 0, 0, nullptr);
  }
  // This is reached only for a provider value outside the enum, and the caller sees the same null
  // as for a failed open.
  return nullptr;
}

SystemStoreApi::Record CryptoApiSystemStores::NextRecord(Store store, Record previous) {
  // A null previous starts the walk. The call frees the previous context it is given and returns
  // null after the last record.
  return CertEnumCertificatesInStore(store, AsContext(previous));
}

std::span<const std::uint8_t> CryptoApiSystemStores::EncodedCertificate(Record record) {
  const PCCERT_CONTEXT context = AsContext(record);
  // The span views the context's own bytes and stays valid only while the record is held.
  return {context->pbCertEncoded, context->cbCertEncoded};
}

SystemStoreApi::Record CryptoApiSystemStores::DuplicateRecord(Record record) {
  return CertDuplicateCertificateContext(AsContext(record));
}

void CryptoApiSystemStores::FreeRecord(Record record) noexcept { CertFreeCertificateContext(AsContext(record)); }

void CryptoApiSystemStores::CloseStore(Store store) noexcept { CertCloseStore(store, 0); }

CryptoApiSystemStores& WindowsSystemStores() {
  static CryptoApiSystemStores stores;
  return stores;
}

}  // namespace kwz::certs
