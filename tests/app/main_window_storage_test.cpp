// The window's certificate list filled from the current user's "My" store
// through the store reader, under Wine, with the demo certificates that the
// run has put there (tools/pki/setup-pki.sh).

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/main_window_texts.h"
#include "certs/certificate_list_rules.h"
#include "certs/win_cert_storage_list.h"
#include "tests/app/fixed_environment.h"
#include "widgets/application.h"

namespace kwz::app {
namespace {

// Builds the window with the process's real services, so the certificate list is read from the
// current user's system "My" store, and checks both how that store is opened and what the window
// shows from it. Errors go to a collecting handler so that a failure becomes an expectation
// instead of a modal box, and shell opening is replaced so that nothing is launched. The store
// must be a WinCertStorageList with strict chain building, not read-only, for the current user.
// Each store certificate must give one entry, the three demo subjects must be found by prefix, the
// first entry must be one of the two that sign, and it must be selected with the CIF field holding
// ProposeCifNif of its common name. The handler is cleared only after the window's scope has
// closed.
TEST(MainWindowCertificateStore, ListsTheDemoCertificatesOfTheUsersMyStore) {
  widgets::SetApplicationTitle(texts::kApplicationTitle);
  std::vector<std::string> errors;
  widgets::SetErrorHandler([&](const std::exception& e) { errors.push_back(e.what()); });
  MainWindowServices services = MainWindowServices::ForThisProcess();  // the real storage
  window_test::UseFixedEnvironment(services);
  services.shellOpen = [](const std::string&) { return intptr_t{42}; };
  {
    MainWindow window(std::move(services));
    window.Create();
    auto* list = dynamic_cast<certs::WinCertStorageList*>(&window.WinCertStorage());
    ASSERT_NE(list, nullptr);
    certs::TElWinCertStorage& storage = list->Storage();
    EXPECT_EQ(storage.Options(), certs::TElCertStorageOptions{certs::csoStrictChainBuilding});
    EXPECT_EQ(storage.SystemStores().Items(), std::vector<std::string>{"My"});
    EXPECT_FALSE(storage.ReadOnly());
    EXPECT_EQ(storage.AccessType(), certs::atCurrentUser);
    EXPECT_EQ(storage.StorageType(), certs::stSystem);

    EXPECT_TRUE(errors.empty()) << errors.front();
    ASSERT_GT(storage.GetCount(), 0);
    ASSERT_EQ(window.cbCertificados->Count(), storage.GetCount());
    std::vector<std::string> entries;
    for (int i = 0; i < window.cbCertificados->Count(); ++i) entries.push_back(window.cbCertificados->ItemText(i));
    auto listed = [&](const std::string& prefix) {
      return std::any_of(entries.begin(), entries.end(), [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
    };
    EXPECT_TRUE(listed("EMPRESA DEMO SL - CIF B12345674 ("));
    EXPECT_TRUE(listed("GARCIA LOPEZ MARIA - NIF 12345678Z ("));
    EXPECT_TRUE(listed("CADUCADO PRUEBA - NIF 11111111H (01/01/2020 <-> 01/01/2021)"));
    // The demo set-up puts a certificate that signs first (tools/pki/make-pki.sh).
    EXPECT_TRUE(entries.front().rfind("EMPRESA DEMO SL - CIF B12345674 (", 0) == 0 ||
                entries.front().rfind("GARCIA LOPEZ MARIA - NIF 12345678Z (", 0) == 0)
        << entries.front();
    EXPECT_EQ(window.cbCertificados->ItemIndex(), 0);
    EXPECT_EQ(window.eCIF->Text(), certs::ProposeCifNif(storage.GetCertificate(0)->SubjectRecord().commonName));
  }
  widgets::SetErrorHandler({});
}

}  // namespace
}  // namespace kwz::app
