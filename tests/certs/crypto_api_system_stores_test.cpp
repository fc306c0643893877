// The store reader over the system's real stores (crypt32), under Wine: the
// test puts certificates made with openssl (make_store_test_certs.sh) into
// the current user's stores of the run's prefix, lists them through
// TElWinCertStorage and takes them out again.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "certs/cert_storage_error.h"
#include "certs/crypto_api_system_stores.h"
#include "certs/short_date_format.h"
#include "certs/win_cert_storage.h"
#include "certs/win_cert_storage_list.h"
#include "certs/x509/x509_error.h"
#include "runtime/scoped_win.h"
#include "runtime/win_text.h"

namespace kwz::certs {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A second current-user store, filled by the tests alongside My.
constexpr char kOwnStore[] = "KwzPruebasAlmacen";
// Longer than a registry key name may be: such a store does not open.
const std::string kUnopenableName(300, 'x');

// The Z: drive prefix turns the Unix path from KWZ_BINARY_DIR into one the Windows file API opens;
// a missing file gives an empty vector and a failed expectation.
Bytes TestFile(const std::string& name) {
  const char* binary = std::getenv("KWZ_BINARY_DIR");
  const std::string path = std::string("Z:") + (binary ? binary : ".") + "/test-data/store-certs/" + name;
  std::ifstream file(path, std::ios::binary);
  Bytes octets((std::istreambuf_iterator<char>(file)), {});
  EXPECT_FALSE(octets.empty()) << "missing " << path;
  return octets;
}

// The handle is null when the store does not open, which callers test through ScopedCertStore's
// bool.
ScopedCertStore OpenCurrentUserStore(const std::string& name) {
  return ScopedCertStore(
      CertOpenStore(CERT_STORE_PROV_SYSTEM_W, X509_ASN_ENCODING, 0, CERT_SYSTEM_STORE_CURRENT_USER,
                    Utf8ToWide(name).c_str()));
}

// Puts certificates into a current user's store for the test's length and
// takes them out again. The system writes added certificates back when the
// store is closed.
class StoreFilling {
 public:
  // CERT_STORE_ADD_REPLACE_EXISTING replaces a certificate already in the store instead of failing
  // the add.
  StoreFilling(std::string store, std::vector<Bytes> certificates)
      : store_(std::move(store)), certificates_(std::move(certificates)) {
    ScopedCertStore handle = OpenCurrentUserStore(store_);
    EXPECT_TRUE(handle) << store_;
    for (const Bytes& encoded : certificates_) {
      EXPECT_TRUE(CertAddEncodedCertificateToStore(handle.get(), X509_ASN_ENCODING, encoded.data(),
                                                   static_cast<DWORD>(encoded.size()),
                                                   CERT_STORE_ADD_REPLACE_EXISTING, nullptr))
          << GetLastError();
    }
  }
  StoreFilling(const StoreFilling&) = delete;
  StoreFilling& operator=(const StoreFilling&) = delete;
  // Each certificate is found again by its encoding through CERT_FIND_EXISTING; one whose encoding
  // does not give a context is skipped.
  ~StoreFilling() {
    ScopedCertStore handle = OpenCurrentUserStore(store_);
    for (const Bytes& encoded : certificates_) {
      ScopedCertContext wanted(CertCreateCertificateContext(X509_ASN_ENCODING, encoded.data(),
                                                            static_cast<DWORD>(encoded.size())));
      if (!wanted) continue;
      PCCERT_CONTEXT found =
          CertFindCertificateInStore(handle.get(), X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, wanted.get(), nullptr);
      if (found) CertDeleteCertificateFromStore(found);  // frees found
    }
    // Wine writes deletions back only when told to; closing is not enough.
    CertControlStore(handle.get(), 0, CERT_STORE_CTRL_COMMIT, nullptr);
  }

 private:
  std::string store_;
  std::vector<Bytes> certificates_;
};

// The store's records in the order the system walks them.
std::vector<Bytes> SystemWalk(const std::string& store) {
  std::vector<Bytes> records;
  ScopedCertStore handle = OpenCurrentUserStore(store);
  // Passing the previous context back lets the enumeration free it.
  for (PCCERT_CONTEXT c = CertEnumCertificatesInStore(handle.get(), nullptr); c;
       c = CertEnumCertificatesInStore(handle.get(), c)) {
    records.emplace_back(c->pbCertEncoded, c->pbCertEncoded + c->cbCertEncoded);
  }
  return records;
}

// Returns -1 when the encoding is not among the records.
int IndexOf(const std::vector<Bytes>& records, const Bytes& wanted) {
  const auto at = std::find(records.begin(), records.end(), wanted);
  return at == records.end() ? -1 : static_cast<int>(at - records.begin());
}

// The window's configuration: [csoStrictChainBuilding], the given stores,
// read-write, current user.
std::unique_ptr<TElWinCertStorage> Storage(const std::vector<std::string>& systemStores,
                                           TElStorageAccessType access = atCurrentUser) {
  // Each call builds a fresh storage over the system stores; when stores fail to open, the
  // exception comes out of this call, as the StoresThatDoNotOpen cases expect.
  auto storage = std::make_unique<TElWinCertStorage>(WindowsSystemStores());
  storage->SetOptions({csoStrictChainBuilding});
  storage->SetAccessType(access);
  storage->SystemStores().Assign(systemStores);
  return storage;
}

std::string Date(double dateTime) {
  ShortDateFormat format;
  format.pattern = "dd/MM/yyyy";
  return FormatShortDate(dateTime, format);
}

// Ed25519 and oversized records fail with their own errors; every other record must decode to
// exactly its octets, name My as its store, and come back as the same object on a second call.
TEST(CryptoApiSystemStores, ListsTheUsersMyStoreInTheSystemsOrderAndDecodesEachRecord) {
  const Bytes empresa = TestFile("empresa.der"), sinCn = TestFile("sin-cn.der");
  const Bytes ed25519 = TestFile("ed25519.der"), grande = TestFile("grande.der");
  StoreFilling filling("My", {empresa, sinCn, ed25519, grande});
  const std::vector<Bytes> walk = SystemWalk("My");
  ASSERT_GE(walk.size(), 4u);

  WinCertStorageList list(Storage({"My"}));
  TElWinCertStorage& storage = list.Storage();
  ASSERT_EQ(storage.GetCount(), static_cast<int>(walk.size()));
  for (int i = 0; i < storage.GetCount(); ++i) {
    SCOPED_TRACE(i);
    const Bytes& record = walk[static_cast<size_t>(i)];
    if (record == ed25519) {
      // A second attempt must fail the same way as the first.
      for (int attempt = 0; attempt < 2; ++attempt) {
        try {
          storage.GetCertificate(i);
          ADD_FAILURE() << "an Ed25519 certificate decoded";
        } catch (const x509::EElAlgorithmIdentifierError& e) {
          EXPECT_EQ(e.Message(), "Unknown algorithm identifier");
        }
      }
    } else if (record == grande) {
      try {
        storage.GetCertificate(i);
        ADD_FAILURE() << "a record of more than 65,536 octets decoded";
      } catch (const x509::EElX509Error& e) {
        EXPECT_EQ(e.Message(), "Certificate is too long");
      }
    } else {
      // Every other record (the demo certificates too, when the run has put
      // them in) decodes to itself.
      const x509::TElX509Certificate* certificate = storage.GetCertificate(i);
      ASSERT_NE(certificate, nullptr);
      EXPECT_EQ(Bytes(certificate->CertificateBinary(), certificate->CertificateBinary() + certificate->CertificateSize()),
                record);
      EXPECT_EQ(certificate->StoreName, "My");
      EXPECT_EQ(certificate, storage.GetCertificate(i));
    }
  }
  // An index one past the end gives nullptr rather than throwing.
  EXPECT_EQ(storage.GetCertificate(storage.GetCount()), nullptr);

  // ListedCertificate gives the subject's common name and the validity as TDateTime values in UTC.
  const ListedCertificate company = list.GetCertificate(IndexOf(walk, empresa));
  EXPECT_EQ(company.commonName, "EMPRESA PRUEBA SL B12345678");
  EXPECT_EQ(Date(company.notBefore), "05/03/2024");
  EXPECT_EQ(Date(company.notAfter), "05/03/2026");
  // 45356 is the day's whole part, and 10:30 adds 630 / 1440 = 0.4375.
  EXPECT_NEAR(company.notBefore - 45356, (10 * 60 + 30) / 1440.0, 1e-9) << "10:30 UTC, as written";
  const ListedCertificate noName = list.GetCertificate(IndexOf(walk, sinCn));
  // A subject without a common name gives an empty string.
  EXPECT_EQ(noName.commonName, "");
  EXPECT_EQ(Date(noName.notBefore), "04/06/2020");
  EXPECT_EQ(Date(noName.notAfter), "18/06/2021");
}

// One store that opens is enough: the unopenable name is passed over, and the count equals that of
// My alone.
TEST(CryptoApiSystemStores, StoresThatDoNotOpen) {
  const Bytes empresa = TestFile("empresa.der");
  StoreFilling filling("My", {empresa});
  const int inMy = static_cast<int>(SystemWalk("My").size());
  {
    SCOPED_TRACE("a name too long for a store, then My");
    auto storage = Storage({kUnopenableName, "My"});
    ASSERT_EQ(storage->GetCount(), inMy);
    const x509::TElX509Certificate* certificate = storage->GetCertificate(IndexOf(SystemWalk("My"), empresa));
    ASSERT_NE(certificate, nullptr);
    EXPECT_EQ(certificate->StoreName, "My") << "the entry keeps the index of its own store";
  }
  // When no listed store opens, or the location is services instead of the current user, building
  // the storage throws EElCertStorageError.
  const struct {
    const char* name;
    std::vector<std::string> stores;
    TElStorageAccessType access;
  } cases[] = {
      {"two names too long", {kUnopenableName, kUnopenableName + "y"}, atCurrentUser},
      {"a location the system refuses (services)", {"My"}, atServices},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      Storage(c.stores, c.access);
      ADD_FAILURE() << "no error";
    } catch (const EElCertStorageError& e) {
      EXPECT_EQ(e.Message(), "Failed to open storage");
    }
  }
}

// Entries are numbered store by store in the listed order, so the copy in kOwnStore sits at the
// count of My plus its index there.
TEST(CryptoApiSystemStores, TheSameCertificateInTwoStoresIsListedTwice) {
  const Bytes empresa = TestFile("empresa.der");
  StoreFilling inMy("My", {empresa});
  StoreFilling inOwn(kOwnStore, {empresa});
  const std::vector<Bytes> my = SystemWalk("My"), own = SystemWalk(kOwnStore);
  auto storage = Storage({"My", kOwnStore});
  ASSERT_EQ(storage->GetCount(), static_cast<int>(my.size() + own.size()));
  const int first = IndexOf(my, empresa);
  const int second = static_cast<int>(my.size()) + IndexOf(own, empresa);
  const x509::TElX509Certificate* a = storage->GetCertificate(first);
  const x509::TElX509Certificate* b = storage->GetCertificate(second);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // The two entries are distinct objects with the same subject, and each names its own store.
  EXPECT_NE(a, b);
  EXPECT_EQ(a->SubjectRecord().commonName, b->SubjectRecord().commonName);
  EXPECT_EQ(a->StoreName, "My");
  EXPECT_EQ(b->StoreName, kOwnStore);
}

// A read-only storage still lists kOwnStore, whose single entry is the certificate put there by
// the filling.
TEST(CryptoApiSystemStores, ReadOnlyAndInMemory) {
  const Bytes empresa = TestFile("empresa.der");
  StoreFilling filling(kOwnStore, {empresa});
  TElWinCertStorage storage(WindowsSystemStores());
  storage.SetReadOnly(true);
  storage.SystemStores().Add(kOwnStore);
  ASSERT_EQ(storage.GetCount(), 1);
  EXPECT_EQ(storage.GetCertificate(0)->SubjectRecord().commonName, "EMPRESA PRUEBA SL B12345678");
  storage.SetStorageType(stMemory);
  EXPECT_EQ(storage.GetCount(), 0) << "a new, empty store in memory";
}

}  // namespace
}  // namespace kwz::certs
