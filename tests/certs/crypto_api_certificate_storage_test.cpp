// The CryptoAPI stand-in for the store reader, over a real store under Wine.

#include <gtest/gtest.h>

#include "certs/crypto_api_certificate_storage.h"
#include "certs/short_date_format.h"
#include "runtime/exception.h"

namespace kwz::certs {
namespace {

// A current-user store of this name is emptied before and after the listing test.
constexpr wchar_t kStore[] = L"KwzListTest";

// Adds a self-signed certificate with that subject and validity to the
// current user's test store.
void AddCertificate(const wchar_t* subject, SYSTEMTIME from, SYSTEMTIME to) {
  // CertStrToNameW writes the DER-encoded name into encoded and its length into size.
  BYTE encoded[512];
  DWORD size = sizeof encoded;
  ASSERT_TRUE(CertStrToNameW(X509_ASN_ENCODING, subject, CERT_X500_NAME_STR, nullptr, encoded, &size, nullptr));
  CERT_NAME_BLOB name{size, encoded};
  ScopedCertContext certificate(CertCreateSelfSignCertificate(0, &name, 0, nullptr, nullptr, &from, &to, nullptr));
  ASSERT_TRUE(certificate) << GetLastError();
  ScopedCertStore store(CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, kStore));
  ASSERT_TRUE(store);
  // CERT_STORE_ADD_ALWAYS adds the certificate even when an equal one is already present.
  ASSERT_TRUE(CertAddCertificateContextToStore(store.get(), certificate.get(), CERT_STORE_ADD_ALWAYS, nullptr));
}

void EmptyTheStore() {
  // Deleting frees the context, so each pass restarts the enumeration from the first certificate
  // until the store is empty.
  ScopedCertStore store(CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, kStore));
  while (PCCERT_CONTEXT c = CertEnumCertificatesInStore(store.get(), nullptr)) CertDeleteCertificateFromStore(c);
}

TEST(CryptoApiCertificateStorage, ListsNamesAndValidity) {
  EmptyTheStore();
  // SYSTEMTIME fields run year, month, weekday, day, hour, minute, second and milliseconds, so the
  // first certificate starts on day 5 at 10:30.
  AddCertificate(L"CN=EMPRESA DEMO SL B12345678, O=Empresa", {2024, 3, 2, 5, 10, 30, 0, 0}, {2026, 3, 4, 5, 23, 0, 0, 0});
  AddCertificate(L"O=Sin nombre comun", {2020, 6, 4, 18, 0, 0, 0, 0}, {2021, 6, 5, 18, 0, 0, 0, 0});
  CryptoApiCertificateStorage storage("KwzListTest");
  ASSERT_EQ(storage.GetCount(), 2);
  ShortDateFormat format;
  format.pattern = "dd/MM/yyyy";
  bool sawCompany = false, sawNoName = false;
  for (int i = 0; i < storage.GetCount(); ++i) {
    const ListedCertificate c = storage.GetCertificate(i);
    if (c.commonName == "EMPRESA DEMO SL B12345678") {
      sawCompany = true;
      EXPECT_EQ(FormatShortDate(c.notBefore, format), "05/03/2024");
      EXPECT_EQ(FormatShortDate(c.notAfter, format), "05/03/2026");
      // 10:30 is 630 of 1440 minutes, a fraction of 0.4375.
      EXPECT_NEAR(c.notBefore - static_cast<int>(c.notBefore), (10.0 * 60 + 30) / 1440, 1e-6);
    } else {
      sawNoName = true;
      EXPECT_EQ(c.commonName, "");
      EXPECT_EQ(FormatShortDate(c.notAfter, format), "18/06/2021");
    }
  }
  EXPECT_TRUE(sawCompany);
  EXPECT_TRUE(sawNoName);
  // Only indices 0 and 1 exist, so 2 and -1 throw.
  EXPECT_THROW(storage.GetCertificate(2), Exception);
  EXPECT_THROW(storage.GetCertificate(-1), Exception);
  EmptyTheStore();
}

TEST(CryptoApiCertificateStorage, DateConversion) {
  // FILETIME 0 lies 109205 days before the TDateTime epoch.
  EXPECT_DOUBLE_EQ(FileTimeToDateTime({0, 0}), -109205);  // 1601-01-01
  // The epoch given as a SYSTEMTIME must convert to 0.
  SYSTEMTIME epoch{1899, 12, 6, 30, 0, 0, 0, 0};
  FILETIME at;
  ASSERT_TRUE(SystemTimeToFileTime(&epoch, &at));
  EXPECT_NEAR(FileTimeToDateTime(at), 0, 1e-9);
}

}  // namespace
}  // namespace kwz::certs
