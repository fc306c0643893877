// Start-up with the certificates of the current user's "My" store: the time
// from starting a program to the end of its work, for the program itself
// (kwz.exe: the window's certificate list holds every certificate and its
// first entry is selected) and for the floor (startup_floor.exe: opens "My"
// and walks it). Which certificates "My" holds is up to the Wine prefix it
// runs in; run-startup-bench.sh runs it in a prefix of 1 and one of 1,001
// and compares what each grows by.
//
//   startup_bench.exe fill FOLDER COUNT
//       adds FOLDER\0001.der to FOLDER\<COUNT>.der to the current user's "My"
//       store
//   startup_bench.exe measure KWZ_EXE FLOOR_EXE ROUNDS
//       starts the floor and the program in turn, ROUNDS times each, and
//       prints one line per start: "<certificates in My> floor|window <ms>"

#include <windows.h>
#include <shellapi.h>
#include <wincrypt.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/scoped_win.h"
#include "runtime/win_text.h"

namespace {

using kwz::ScopedCertStore;
using kwz::ScopedFile;
using kwz::ScopedHandle;

constexpr DWORD kDeadlineMs = 60000;

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + " (error " + std::to_string(GetLastError()) + ")");
}

// A child that ended before it had done its work; under Wine on a busy
// machine a process now and then dies while it starts.
struct EndedEarly : std::runtime_error {
  using std::runtime_error::runtime_error;
};

[[noreturn]] void FailEndedEarly(const std::string& who, HANDLE process) {
  DWORD status = 0;
  GetExitCodeProcess(process, &status);
  char hex[16];
  std::snprintf(hex, sizeof hex, "%08lx", static_cast<unsigned long>(status));
  throw EndedEarly(who + " ended before its work was done, with status 0x" + hex);
}

double NowMs() {
  static const LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  return 1000.0 * double(counter.QuadPart) / double(frequency.QuadPart);
}

ScopedCertStore OpenMy() {
  ScopedCertStore store(
      CertOpenStore(CERT_STORE_PROV_SYSTEM_W, X509_ASN_ENCODING, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"My"));
  if (!store) Fail("cannot open My");
  return store;
}

int CountMy() {
  ScopedCertStore store = OpenMy();
  int count = 0;
  for (PCCERT_CONTEXT record = CertEnumCertificatesInStore(store.get(), nullptr); record != nullptr;
       record = CertEnumCertificatesInStore(store.get(), record)) {
    ++count;
  }
  return count;
}

std::vector<BYTE> ReadWholeFile(const std::wstring& path) {
  ScopedFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file) Fail("cannot open " + kwz::WideToUtf8(path));
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.get(), &size) || size.QuadPart > (1 << 20)) Fail("cannot size " + kwz::WideToUtf8(path));
  std::vector<BYTE> bytes(static_cast<size_t>(size.QuadPart));
  DWORD got = 0;
  if (!ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) || got != bytes.size()) {
    Fail("cannot read " + kwz::WideToUtf8(path));
  }
  return bytes;
}

// Adds FOLDER\0001.der to FOLDER\<count>.der in one opening of the store:
// the system writes a store back when it is closed, and reopening it per
// certificate would take minutes with a thousand of them.
int Fill(const std::wstring& folder, int count) {
  ScopedCertStore store = OpenMy();
  for (int i = 1; i <= count; ++i) {
    wchar_t name[16];
    std::swprintf(name, 16, L"\\%04d.der", i);
    const std::vector<BYTE> der = ReadWholeFile(folder + name);
    if (!CertAddEncodedCertificateToStore(store.get(), X509_ASN_ENCODING, der.data(), static_cast<DWORD>(der.size()),
                                          CERT_STORE_ADD_REPLACE_EXISTING, nullptr)) {
      Fail("cannot add " + kwz::WideToUtf8(name));
    }
  }
  if (!CertCloseStore(store.release(), 0)) Fail("cannot close My");
  std::printf("%d certificates in My\n", CountMy());
  return 0;
}

struct Child {
  ScopedHandle process;
  ScopedHandle thread;
};

// Starts the program; startedAt is the clock just before the start that
// succeeded. Under Wine on a busy machine a start now and then fails with an
// internal error, so it is tried again.
Child Start(const std::wstring& program, const std::wstring& arguments, bool inheritHandles, double& startedAt) {
  constexpr int kAttempts = 3;
  for (int attempt = 1;; ++attempt) {
    std::wstring commandLine = L"\"" + program + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    startedAt = NowMs();
    if (CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, inheritHandles, 0, nullptr, nullptr,
                       &startup, &info)) {
      return Child{ScopedHandle(info.hProcess), ScopedHandle(info.hThread)};
    }
    if (attempt == kAttempts) Fail("cannot start " + kwz::WideToUtf8(program));
    const DWORD error = GetLastError();
    std::fprintf(stderr, "startup_bench: start of %s failed (error %lu), trying again\n",
                 kwz::WideToUtf8(program).c_str(), static_cast<unsigned long>(error));
    Sleep(200);
  }
}

void AwaitExit(Child& child) {
  if (WaitForSingleObject(child.process.get(), kDeadlineMs) != WAIT_OBJECT_0) {
    TerminateProcess(child.process.get(), 1);
    Fail("a child did not end in time");
  }
}

// From the start of the floor to its signal that it has walked the store.
double FloorOnce(const std::wstring& floor, int expected) {
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  ScopedHandle done(CreateEventW(&inheritable, TRUE, FALSE, nullptr));
  if (!done) Fail("cannot create an event");
  double start = 0;
  Child child = Start(floor, std::to_wstring(reinterpret_cast<uintptr_t>(done.get())), true, start);
  const HANDLE either[] = {done.get(), child.process.get()};
  const DWORD which = WaitForMultipleObjects(2, either, FALSE, kDeadlineMs);
  if (which == WAIT_OBJECT_0 + 1) FailEndedEarly("the floor", child.process.get());
  if (which != WAIT_OBJECT_0) Fail("the floor did not walk My");
  const double elapsed = NowMs() - start;
  AwaitExit(child);
  DWORD status = 0;
  GetExitCodeProcess(child.process.get(), &status);
  if (static_cast<int>(status) != expected) Fail("the floor walked " + std::to_string(status) + " certificates");
  return elapsed;
}

HWND FindChildOfClass(HWND parent, const wchar_t* className) {
  struct Search {
    const wchar_t* className;
    HWND found = nullptr;
  } search{className};
  EnumChildWindows(
      parent,
      [](HWND child, LPARAM context) -> BOOL {
        auto* s = reinterpret_cast<Search*>(context);
        wchar_t name[64];
        if (GetClassNameW(child, name, 64) && lstrcmpiW(name, s->className) == 0) {
          s->found = child;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Whether the window's list has every certificate with the first selected.
// The window answers only once its thread takes messages, so a list filled
// but not yet answering counts as not ready.
bool ListFilled(HWND window, int expected) {
  HWND list = FindChildOfClass(window, L"ComboBox");
  if (list == nullptr) return false;
  DWORD_PTR count = 0, selected = 0;
  if (!SendMessageTimeoutW(list, CB_GETCOUNT, 0, 0, SMTO_NORMAL, kDeadlineMs, &count)) return false;
  if (!SendMessageTimeoutW(list, CB_GETCURSEL, 0, 0, SMTO_NORMAL, kDeadlineMs, &selected)) return false;
  return static_cast<int>(count) == expected && static_cast<int>(selected) == 0;
}

// From the start of the program to its list filled (polled every
// millisecond); then the window is closed.
double WindowOnce(const std::wstring& kwz, int expected) {
  double start = 0;
  Child child = Start(kwz, L"", false, start);
  HWND window = nullptr;
  double elapsed = -1;
  while (NowMs() - start < kDeadlineMs) {
    if (window == nullptr) window = FindWindowW(L"KwzMainWindow", nullptr);
    if (window != nullptr && ListFilled(window, expected)) {
      elapsed = NowMs() - start;
      break;
    }
    if (WaitForSingleObject(child.process.get(), 1) == WAIT_OBJECT_0) FailEndedEarly("the program", child.process.get());
  }
  if (elapsed < 0) Fail("the list did not fill in time");
  PostMessageW(window, WM_CLOSE, 0, 0);
  AwaitExit(child);
  return elapsed;
}

// One start measured; one that ends early is said on stderr and started
// again, up to three times in all.
template <typename Once>
double Measured(Once once) {
  constexpr int kAttempts = 3;
  for (int attempt = 1;; ++attempt) {
    try {
      return once();
    } catch (const EndedEarly& e) {
      if (attempt == kAttempts) throw;
      std::fprintf(stderr, "startup_bench: %s; starting it again\n", e.what());
    }
  }
}

int Measure(const std::wstring& kwz, const std::wstring& floor, int rounds) {
  const int certificates = CountMy();
  for (int round = 0; round < rounds; ++round) {
    std::printf("%d floor %.1f\n", certificates, Measured([&] { return FloorOnce(floor, certificates); }));
    std::fflush(stdout);
    std::printf("%d window %.1f\n", certificates, Measured([&] { return WindowOnce(kwz, certificates); }));
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace

int main() {
  try {
    int argc = 0;
    const kwz::ScopedLocalMem argv(CommandLineToArgvW(GetCommandLineW(), &argc));
    if (!argv) Fail("cannot read the command line");
    auto* const words = static_cast<wchar_t**>(argv.get());
    const std::vector<std::wstring> args(words + 1, words + argc);
    if (args.size() == 3 && args[0] == L"fill") return Fill(args[1], _wtoi(args[2].c_str()));
    if (args.size() == 4 && args[0] == L"measure") return Measure(args[1], args[2], _wtoi(args[3].c_str()));
    std::fprintf(stderr, "usage: startup_bench.exe fill FOLDER COUNT | measure KWZ_EXE FLOOR_EXE ROUNDS\n");
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "startup_bench: %s\n", e.what());
    return 1;
  }
}
