// The system store reader over stores held in memory: listing on a change of
// the store names, decoding on first request, failures, and that every record
// reference and store goes back to the system.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "certs/cert_storage_error.h"
#include "certs/win32_crypto_provider.h"
#include "certs/win_cert_storage.h"
#include "certs/win_cert_storage_list.h"
#include "runtime/exception.h"
#include "tests/certs/in_memory_system_stores.h"
#include "tests/certs/test_certificates.h"

namespace kwz::certs {
namespace {

using asn1::Bytes;
using testing::InMemorySystemStores;
using testing::TestCertificate;

// A record the certificate decoder rejects; the undecodable-record test expects Invalid
// certificate data for it.
const Bytes kUndecodable{0x30, 0x03, 0x02, 0x01, 0x07};

// "<class>: <message>" of what the call raises, or "no error".
std::string ErrorOf(const std::function<void()>& call) {
  // Only the library's Exception is caught; any other exception leaves ErrorOf and fails the test.
  try {
    call();
  } catch (const Exception& e) {
    return std::string(e.ClassName()) + ": " + e.Message();
  }
  return "no error";
}

class WinCertStorageTest : public ::testing::Test {
 protected:
  // Everything handed out has gone back once the test's storages are gone.
  void TearDown() override {
    // Storages built in a test body are locals that are destroyed before TearDown, while stores
    // lives on in the fixture, so these counts cover everything they held.
    EXPECT_EQ(stores.LiveReferences(), 0);
    EXPECT_EQ(stores.OpenStores(), 0);
  }

  static std::string CommonName(TElWinCertStorage& storage, int index) {
    const x509::TElX509Certificate* certificate = storage.GetCertificate(index);
    return certificate ? certificate->SubjectRecord().commonName : "<none>";
  }
  static std::vector<std::string> CommonNames(TElWinCertStorage& storage) {
    std::vector<std::string> names;
    for (int i = 0; i < storage.GetCount(); ++i) names.push_back(CommonName(storage, i));
    return names;
  }
  static std::vector<std::string> StoreNames(TElWinCertStorage& storage) {
    std::vector<std::string> names;
    // Unlike CommonName this dereferences the result directly, so every index it asks for must
    // hold a decodable certificate.
    for (int i = 0; i < storage.GetCount(); ++i) names.push_back(storage.GetCertificate(i)->StoreName);
    return names;
  }

  InMemorySystemStores stores;
};

TEST_F(WinCertStorageTest, StartsEmptyWithTheDefaults) {
  // A fresh storage opens no store until a system store name is added.
  TElWinCertStorage storage(stores);
  EXPECT_EQ(storage.Options(), TElCertStorageOptions{csoStrictChainBuilding});
  EXPECT_EQ(storage.Options().Bits(), 1);
  EXPECT_EQ(storage.StorageType(), stSystem);
  EXPECT_EQ(storage.AccessType(), atCurrentUser);
  EXPECT_FALSE(storage.ReadOnly());
  EXPECT_EQ(storage.CryptoProvider(), nullptr);
  EXPECT_TRUE(storage.SystemStores().Empty());
  EXPECT_TRUE(storage.PhysicalStores().Empty());
  EXPECT_EQ(storage.GetCount(), 0);
  EXPECT_EQ(storage.GetCertificate(0), nullptr);
  EXPECT_TRUE(stores.Opens().empty());
}

TEST_F(WinCertStorageTest, NamingAStoreListsItsRecordsInOrderAndDecodesOnlyOnRequest) {
  stores.Put("My", {TestCertificate("UNO"), TestCertificate("DOS"), TestCertificate("TRES")});
  TElWinCertStorage storage(stores);
  storage.SystemStores().Add("My");
  ASSERT_EQ(stores.Opens().size(), 1u);
  const auto& open = stores.Opens()[0];
  EXPECT_EQ(open.provider, StoreProvider::kSystem);
  // This is the location that current-user access maps to, as the location table test also checks.
  EXPECT_EQ(open.location, 0x00010000u);
  EXPECT_FALSE(open.readOnly);
  EXPECT_EQ(open.name, "My");
  EXPECT_EQ(storage.GetCount(), 3);
  // Listing walks the records and keeps a reference to each, but reads no encoding.
  EXPECT_EQ(stores.EncodingReads(), 0) << "listing decodes nothing";
  EXPECT_EQ(stores.OpenStores(), 1) << "the store stays open";

  EXPECT_EQ(CommonName(storage, 1), "DOS");
  EXPECT_EQ(stores.EncodingReads(), 1);
  // Index 1 was already decoded, so the three names cost only two more reads: 1 + 2 = 3.
  EXPECT_EQ(CommonNames(storage), (std::vector<std::string>{"UNO", "DOS", "TRES"}));
  EXPECT_EQ(stores.EncodingReads(), 3) << "each record decoded once";
  // Repeated requests return the same cached object without decoding again.
  EXPECT_EQ(storage.GetCertificate(2), storage.GetCertificate(2));
  EXPECT_EQ(stores.EncodingReads(), 3);
}

TEST_F(WinCertStorageTest, ACertificateIsBoundToItsStorageAndStore) {
  stores.Put("My", {TestCertificate("UNO")});
  TElWinCertStorage storage(stores);
  storage.SystemStores().Add("My");
  x509::TElX509Certificate* certificate = storage.GetCertificate(0);
  ASSERT_NE(certificate, nullptr);
  EXPECT_EQ(certificate->Storage, &storage);
  EXPECT_EQ(certificate->StoreName, "My");
  EXPECT_EQ(certificate->StoreKeyAttached, 1);
  EXPECT_EQ(certificate->CryptoProvider, &DefaultWin32CryptoProvider());
  ASSERT_NE(certificate->PublicKeyMaterial(), nullptr);
  // Asking for the key material builds the key object, which takes a record reference of its own.
  EXPECT_NE(certificate->PublicKeyMaterial()->StoreRecord(), nullptr);

  x509::TElCustomCryptoProvider own;
  storage.SetCryptoProvider(&own);
  // Assigning the same list again still counts as a change and reloads, and the new certificates
  // get the provider set just before.
  storage.SystemStores().Assign({"My"});
  EXPECT_EQ(storage.GetCertificate(0)->CryptoProvider, &own);
}

TEST_F(WinCertStorageTest, IndexesOutsideTheList) {
  stores.Put("My", {TestCertificate("UNO")});
  TElWinCertStorage storage(stores);
  storage.SystemStores().Add("My");
  // Indexes at or past the count give null, but negative ones raise EListError with the index in
  // the message.
  EXPECT_EQ(storage.GetCertificate(storage.GetCount()), nullptr);
  EXPECT_EQ(storage.GetCertificate(1000), nullptr);
  EXPECT_EQ(ErrorOf([&] { storage.GetCertificate(-1); }), "EListError: List index out of bounds (-1)");
  EXPECT_EQ(ErrorOf([&] { storage.GetCertificate(-7); }), "EListError: List index out of bounds (-7)");
  // None of these requests decodes anything.
  EXPECT_EQ(stores.EncodingReads(), 0);
}

TEST_F(WinCertStorageTest, WhichStoresOpen) {
  stores.Put("My", {TestCertificate("MIA 1"), TestCertificate("MIA 2")});
  stores.Put("Vacio", {});
  stores.Put("CA", {TestCertificate("CA 1")});
  stores.RaiseOnOpen("Roto");
  const struct {
    const char* name;
    std::vector<std::string> systemStores;
    bool fails;
    std::vector<std::string> commonNames;
    std::vector<std::string> storeNames;
  } cases[] = {
      {"an empty store", {"Vacio"}, false, {}, {}},
      {"two stores in list order", {"CA", "My"}, false, {"CA 1", "MIA 1", "MIA 2"}, {"CA", "My", "My"}},
      {"one of two does not open", {"NoHay", "My"}, false, {"MIA 1", "MIA 2"}, {"My", "My"}},
      {"an error while opening is a store that does not open", {"Roto", "CA"}, false, {"CA 1"}, {"CA"}},
      {"neither opens", {"NoHay", "Roto"}, true, {}, {}},
      {"the same store twice is listed twice", {"CA", "CA"}, false, {"CA 1", "CA 1"}, {"CA", "CA"}},
  };
  // Each case uses a fresh storage over the same stores. A store that is missing, or raises while
  // opening, is skipped, and Assign raises only when no listed store opens.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TElWinCertStorage storage(stores);
    EXPECT_EQ(ErrorOf([&] { storage.SystemStores().Assign(c.systemStores); }),
              c.fails ? "EElCertStorageError: Failed to open storage" : "no error");
    EXPECT_EQ(CommonNames(storage), c.commonNames);
    EXPECT_EQ(StoreNames(storage), c.storeNames);
  }
}

TEST_F(WinCertStorageTest, TheSameCertificateInTwoStoresGivesTwoObjects) {
  const Bytes same = TestCertificate("REPETIDO");
  stores.Put("My", {same});
  stores.Put("Otro", {same});
  TElWinCertStorage storage(stores);
  storage.SystemStores().Assign({"My", "Otro"});
  ASSERT_EQ(storage.GetCount(), 2);
  // Decoding goes by record, not by encoding, so equal bytes in two stores still give two objects.
  EXPECT_NE(storage.GetCertificate(0), storage.GetCertificate(1));
  EXPECT_EQ(StoreNames(storage), (std::vector<std::string>{"My", "Otro"}));
}

TEST_F(WinCertStorageTest, EveryCompletedChangeOfTheStoreListsReloadsOnce) {
  stores.Put("My", {TestCertificate("MIA")});
  stores.Put("CA", {TestCertificate("CA")});
  stores.Put("My\\.Default", {});
  TElWinCertStorage storage(stores);
  // Each reload opens every listed store once, so the number of logged opens tracks the reloads.
  auto opens = [&] { return stores.Opens().size(); };

  storage.SystemStores().Add("My");
  EXPECT_EQ(opens(), 1u);
  storage.SystemStores().BeginUpdate();
  storage.SystemStores().Add("CA");
  storage.SystemStores().Delete(0);
  storage.SystemStores().Add("My");
  // Edits between BeginUpdate and EndUpdate trigger no reload.
  EXPECT_EQ(opens(), 1u) << "nothing before the update ends";
  storage.SystemStores().EndUpdate();
  // The final list is CA, My, so the single reload adds two opens to the earlier one: 1 + 2 = 3.
  EXPECT_EQ(opens(), 3u) << "one reload: CA, My";
  EXPECT_EQ(CommonNames(storage), (std::vector<std::string>{"CA", "MIA"}));
  storage.SystemStores().Assign({"My"});
  EXPECT_EQ(opens(), 4u) << "a replacement is one change";
  storage.SetAccessType(atCurrentUser);
  storage.SetStorageType(stSystem);
  EXPECT_EQ(opens(), 4u) << "the same value again changes nothing";
  // Setting read-only does not reopen anything; the reload caused by the physical name below is
  // the first open made read-only.
  storage.SetReadOnly(true);
  EXPECT_EQ(opens(), 4u) << "read-only counts from the next reload";
  // With a physical name given, the system and physical names are joined by a backslash, so the
  // only store opened is My\.Default.
  storage.PhysicalStores().Add(".Default");
  EXPECT_EQ(opens(), 5u);
  EXPECT_EQ(stores.Opens().back().name, "My\\.Default");
  EXPECT_TRUE(stores.Opens().back().readOnly);
}

// The key object's own reference to the record comes with the key object,
// which the certificate builds when first asked for it; a key object asked
// for keeps it after the certificate's copy into another object.
TEST_F(WinCertStorageTest, TheKeyObjectsReferenceComesWithTheKeyObject) {
  stores.Put("My", {TestCertificate("UNO")});
  {
    TElWinCertStorage storage(stores);
    storage.SystemStores().Add("My");
    x509::TElX509Certificate* certificate = storage.GetCertificate(0);
    ASSERT_NE(certificate, nullptr);
    EXPECT_EQ(certificate->SubjectRecord().commonName, "UNO");
    // Decoding the certificate takes no reference beyond the one the listing holds.
    EXPECT_EQ(stores.LiveReferences(), 1) << "the listing's reference alone";
    ASSERT_NE(certificate->PublicKeyMaterial(), nullptr);
    EXPECT_NE(certificate->PublicKeyMaterial()->StoreRecord(), nullptr);
    EXPECT_EQ(stores.LiveReferences(), 2) << "and the key object's";
    x509::TElX509Certificate copy;
    // The copy shares the existing key object, so no new record reference is taken.
    certificate->CopyInto(&copy, true);
    ASSERT_NE(copy.PublicKeyMaterial(), nullptr);
    EXPECT_EQ(copy.PublicKeyMaterial()->StoreRecord(), certificate->PublicKeyMaterial()->StoreRecord());
    EXPECT_EQ(stores.LiveReferences(), 2) << "shared by the copy";
  }
  // Leaving the scope destroys copy and then storage; the count reaching zero shows that both the
  // listing's reference and the key object's reference went back.
  EXPECT_EQ(stores.LiveReferences(), 0);
}

TEST_F(WinCertStorageTest, EmptyingTheStoreListReleasesEverything) {
  stores.Put("My", {TestCertificate("UNO"), TestCertificate("DOS")});
  TElWinCertStorage storage(stores);
  storage.SystemStores().Add("My");
  ASSERT_NE(storage.GetCertificate(0), nullptr);
  // Clearing is one change whose reload has nothing to open, so it only releases.
  storage.SystemStores().Clear();
  EXPECT_EQ(storage.GetCount(), 0);
  EXPECT_EQ(stores.OpenStores(), 0);
  EXPECT_EQ(stores.LiveReferences(), 0) << "the key object's reference too";
  EXPECT_EQ(stores.Opens().size(), 1u) << "no store is opened for an empty list";
}

TEST_F(WinCertStorageTest, AChangeOfTheStoreListReplacesTheCertificatesHandedOut) {
  stores.Put("My", {TestCertificate("UNO")});
  stores.Put("CA", {TestCertificate("CA")});
  TElWinCertStorage storage(stores);
  storage.SystemStores().Add("My");
  ASSERT_NE(storage.GetCertificate(0), nullptr);
  // Adding CA reloads both My and CA; the earlier My handle is closed and its references freed,
  // leaving two open stores and two references.
  storage.SystemStores().Add("CA");
  EXPECT_EQ(stores.OpenStores(), 2) << "the first opening of My was closed";
  EXPECT_EQ(stores.LiveReferences(), 2) << "only the new listing's references";
  EXPECT_EQ(CommonNames(storage), (std::vector<std::string>{"UNO", "CA"}));
  // One read came before the reload and two after it, because the old decoded certificate went
  // away with its listing: 1 + 2 = 3.
  EXPECT_EQ(stores.EncodingReads(), 3) << "decoded again after the reload";
}

TEST_F(WinCertStorageTest, LocationFlagsFollowTheAccessType) {
  stores.Put("My", {});
  const struct {
    TElStorageAccessType access;
    std::uint32_t location;
  } cases[] = {
      {atCurrentService, 0x00040000}, {atCurrentUser, 0x00010000},  {atCurrentUserGroupPolicy, 0x00070000},
      {atLocalMachine, 0x00020000},   {atLocalMachineEnterprise, 0x00090000},
      {atLocalMachineGroupPolicy, 0x00080000}, {atServices, 0x00050000}, {atUsers, 0x00060000},
  };
  // Each pairing of access type and read-only flag gets a fresh storage, whose open must carry the
  // listed location and that flag.
  for (const auto& c : cases) {
    for (bool readOnly : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "access type " << int{c.access} << (readOnly ? ", read-only" : ""));
      TElWinCertStorage storage(stores);
      storage.SetAccessType(c.access);
      storage.SetReadOnly(readOnly);
      storage.SystemStores().Add("My");
      ASSERT_FALSE(stores.Opens().empty());
      EXPECT_EQ(stores.Opens().back().location, c.location);
      EXPECT_EQ(stores.Opens().back().readOnly, readOnly);
    }
  }
  TElWinCertStorage storage(stores);
  storage.SystemStores().Add("My");
  // Changing the access type after a store is named triggers a reload with the new location.
  const size_t before = stores.Opens().size();
  storage.SetAccessType(atLocalMachine);
  ASSERT_EQ(stores.Opens().size(), before + 1) << "a new location reloads";
  EXPECT_EQ(stores.Opens().back().location, 0x00020000u);
}

TEST_F(WinCertStorageTest, PhysicalStoresAreEveryCombinationOfSystemAndPhysicalName) {
  stores.Put("My\\.Group", {TestCertificate("MY GROUP")});
  stores.Put("CA\\.Default", {TestCertificate("CA DEFAULT 1"), TestCertificate("CA DEFAULT 2")});
  TElWinCertStorage storage(stores);
  storage.PhysicalStores().Assign({".Default", ".Group"});
  EXPECT_TRUE(stores.Opens().empty()) << "no system store named yet";
  // Each system name is joined with each physical name, with the system name as the outer loop.
  // Combinations that were never put are skipped, and StoreName is the joined name.
  storage.SystemStores().Assign({"My", "CA"});
  std::vector<std::string> opened;
  for (const auto& open : stores.Opens()) {
    EXPECT_EQ(open.provider, StoreProvider::kPhysical);
    opened.push_back(open.name);
  }
  EXPECT_EQ(opened, (std::vector<std::string>{"My\\.Default", "My\\.Group", "CA\\.Default", "CA\\.Group"}));
  EXPECT_EQ(CommonNames(storage), (std::vector<std::string>{"MY GROUP", "CA DEFAULT 1", "CA DEFAULT 2"}));
  EXPECT_EQ(StoreNames(storage), (std::vector<std::string>{"My\\.Group", "CA\\.Default", "CA\\.Default"}));
}

TEST_F(WinCertStorageTest, OtherStorageTypes) {
  stores.Put("My", {TestCertificate("MIA")});
  TElWinCertStorage storage(stores);
  // Memory opens ignore the name and all see one shared empty store.
  storage.SetStorageType(stMemory);
  EXPECT_TRUE(stores.Opens().empty()) << "no store named: nothing to reload";
  storage.SystemStores().Add("My");
  ASSERT_EQ(stores.Opens().size(), 1u);
  EXPECT_EQ(stores.Opens()[0].provider, StoreProvider::kMemory);
  EXPECT_EQ(storage.GetCount(), 0) << "one empty store in memory";
  EXPECT_EQ(stores.OpenStores(), 1);
  for (TElStorageType type : {stRegistry, stLDAP}) {
    SCOPED_TRACE(int{type});
    // For these types no store opens through the fake, so the reload raises and leaves the storage
    // empty.
    EXPECT_EQ(ErrorOf([&] { storage.SetStorageType(type); }), "EElCertStorageError: Failed to open storage")
        << "no such stores here";
    EXPECT_EQ(storage.GetCount(), 0);
  }
  // Switching back to system storage reloads My with its one record.
  storage.SetStorageType(stSystem);
  EXPECT_EQ(storage.GetCount(), 1);
}

TEST_F(WinCertStorageTest, AnUndecodableRecordFailsEachRequestAndLeavesTheStorageUsable) {
  stores.Put("My", {TestCertificate("UNO"), kUndecodable, TestCertificate("TRES")});
  TElWinCertStorage storage(stores);
  storage.SystemStores().Add("My");
  // A failed decoding is not cached, so each request reads the record and fails again.
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_EQ(ErrorOf([&] { storage.GetCertificate(1); }), "EElCertificateError: Invalid certificate data");
  }
  EXPECT_EQ(stores.EncodingReads(), 2) << "the slot stays empty: the second request decodes again";
  // The records on either side still decode, in either order.
  EXPECT_EQ(CommonName(storage, 2), "TRES");
  EXPECT_EQ(CommonName(storage, 0), "UNO");
}

TEST_F(WinCertStorageTest, RecordsTooLongForTheDecoderAreRefusedAsTooLong) {
  const Bytes inner = TestCertificate("CORTO");
  // Cut to the low 16 bits of its length, the last one would read as "CORTO".
  auto padded = [&](size_t size) {
    // Zero octets appended after the certificate grow the record to the given size, while its DER
    // content stays the same.
    Bytes record = inner;
    record.resize(size, 0);
    return record;
  };
  const struct {
    const char* name;
    size_t size;
  } cases[] = {
      {"beyond what the decoder takes", 40000},
      {"the longest 16-bit length", 0xFFFF},
      {"65,536 octets", 0x10000},
      {"65,536 octets more than a short certificate", 0x10000 + inner.size()},
  };
  // Each size must be refused for its length alone. This includes sizes whose low 16 bits give a
  // short length: 0x10000 cuts to 0, and 0x10000 + inner.size() cuts to inner.size().
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Putting My again replaces the record left by the previous case.
    stores.Put("My", {padded(c.size)});
    TElWinCertStorage storage(stores);
    storage.SystemStores().Add("My");
    EXPECT_EQ(ErrorOf([&] { storage.GetCertificate(0); }), "EElX509Error: Certificate is too long");
  }
}

TEST_F(WinCertStorageTest, ThreadsAskingForTheSameIndexShareOneDecoding) {
  stores.Put("My", {TestCertificate("UNO"), TestCertificate("DOS")});
  TElWinCertStorage storage(stores);
  storage.SystemStores().Add("My");
  constexpr int kThreads = 8;
  std::vector<const x509::TElX509Certificate*> seen(kThreads);
  std::atomic<int> errors = 0;
  {
    // jthreads join when the vector leaves scope, so every thread has finished before the checks
    // below.
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        try {
          // Rounds alternate between indexes 0 and 1; round 49 is odd, so each thread last asked
          // for index 1.
          for (int round = 0; round < 50; ++round) seen[static_cast<size_t>(t)] = storage.GetCertificate(round % 2);
        } catch (const std::exception&) {
          ++errors;
        }
      });
    }
  }
  EXPECT_EQ(errors, 0);
  // Two reads in total: concurrent requests for one index share a single decoding.
  EXPECT_EQ(stores.EncodingReads(), 2);
  for (const auto* certificate : seen) EXPECT_EQ(certificate, storage.GetCertificate(1));
}

TEST_F(WinCertStorageTest, TheListViewGivesNameAndValidity) {
  stores.Put("My", {TestCertificate("EMPRESA DEMO SL B12345678", "240305103000Z", "260305230000Z"),
                    TestCertificate("")});
  auto owned = std::make_unique<TElWinCertStorage>(stores);
  owned->SystemStores().Add("My");
  // The list takes ownership of the storage.
  WinCertStorageList list(std::move(owned));
  ASSERT_EQ(list.GetCount(), 2);
  const ListedCertificate first = list.GetCertificate(0);
  EXPECT_EQ(first.commonName, "EMPRESA DEMO SL B12345678");
  // Validity is a day count with the time of day as a fraction: 10:30 is 630 of 1440 minutes.
  EXPECT_DOUBLE_EQ(first.notBefore, 45356 + (10 * 60 + 30) / 1440.0);  // 2024-03-05 10:30
  EXPECT_DOUBLE_EQ(first.notAfter, 46086 + 23 / 24.0);                  // 2026-03-05 23:00
  // A certificate without a common name is listed with an empty one.
  EXPECT_EQ(list.GetCertificate(1).commonName, "");
  // An index past the end raises here, whereas the storage returns null for it.
  EXPECT_THROW(list.GetCertificate(2), EListError);
}

// The window's storage: "My" is opened once with the designed settings (the
// settings made after naming it reload nothing), and across the list's fill
// and later picks each certificate is decoded once, in store order.
TEST_F(WinCertStorageTest, TheWindowsStorageOpensMyOnceAndDecodesEachCertificateOnce) {
  constexpr int kCount = 300;
  std::vector<Bytes> encodings;
  std::vector<std::string> names;
  for (int i = 0; i < kCount; ++i) {
    // Names count down, so the expected order is the order the records were put, not a sorted one.
    names.push_back("PERSONA " + std::to_string(kCount - i) + " - NIF 12345678Z");
    encodings.push_back(TestCertificate(names.back()));
  }
  stores.Put("My", encodings);

  // Building the list opens the current user's My store, and that is the only open made.
  std::unique_ptr<WinCertStorageList> list = WinCertStorageList::ForUsersMyStore(stores);
  ASSERT_EQ(stores.Opens().size(), 1u);
  const auto& open = stores.Opens()[0];
  EXPECT_EQ(open.provider, StoreProvider::kSystem);
  EXPECT_EQ(open.location, store_location::kCurrentUser);
  EXPECT_FALSE(open.readOnly);
  EXPECT_EQ(open.name, "My");
  EXPECT_EQ(list->Storage().Options(), TElCertStorageOptions{csoStrictChainBuilding});
  EXPECT_EQ(stores.EncodingReads(), 0) << "listing decodes nothing";

  ASSERT_EQ(list->GetCount(), kCount);
  // The second pass finds every certificate already cached, so reads stay at kCount, 300.
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<std::string> listed;
    for (int i = 0; i < list->GetCount(); ++i) listed.push_back(list->GetCertificate(i).commonName);
    EXPECT_EQ(listed, names);
  }
  EXPECT_EQ(stores.EncodingReads(), kCount);
  EXPECT_EQ(stores.Opens().size(), 1u);
}

}  // namespace
}  // namespace kwz::certs
