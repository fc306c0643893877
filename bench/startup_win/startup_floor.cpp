// The floor of the start-up benchmark: the least a program can do to list
// the certificates of the current user's "My" store. It opens the store,
// walks every record, then signals the event whose handle it inherited and
// exits with the number of records as its status.
//
//   startup_floor.exe EVENT_HANDLE

#include <windows.h>
#include <wincrypt.h>

#include <cstdlib>

#include "runtime/scoped_win.h"

int main(int argc, char** argv) {
  if (argc != 2) return -1;
  const auto done = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(std::strtoull(argv[1], nullptr, 10)));
  kwz::ScopedCertStore store(
      CertOpenStore(CERT_STORE_PROV_SYSTEM_W, X509_ASN_ENCODING, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"My"));
  if (!store) return -1;
  int count = 0;
  // Each step of the walk releases the record it leaves.
  for (PCCERT_CONTEXT record = CertEnumCertificatesInStore(store.get(), nullptr); record != nullptr;
       record = CertEnumCertificatesInStore(store.get(), record)) {
    ++count;
  }
  SetEvent(done);
  return count;
}
