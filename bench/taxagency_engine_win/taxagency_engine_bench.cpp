// Signs and verifies files of 1, 10 and 100 MiB with the engine and reports,
// per operation, the time, the throughput and the process's peak memory.
// Every operation runs in a child process of its own, so that each peak is
// that operation's alone; an idle child gives the baseline.
//
//   taxagency_engine_bench.exe WORKDIR CIFNIF [SIZE_MIB...]
//   taxagency_engine_bench.exe --one firma|verifica|idle SOURCE [CIFNIF] DESTINATION

#include <windows.h>
#include <psapi.h>
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "runtime/scoped_win.h"
#include "runtime/win_text.h"
#include "taxagency/engine/operations.h"

namespace {

struct Measure {
  double seconds = 0;
  double peakWorkingSetMiB = 0;
  double peakPrivateMiB = 0;
  std::string answer;
};

double Now() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  return double(counter.QuadPart) / double(frequency.QuadPart);
}

// In the child: runs one operation and prints "seconds peakWS peakPrivate answer".
int RunOne(const std::vector<std::wstring>& args) {
  const double start = Now();
  std::wstring answer = L"00";
  if (args[0] == L"firma" && args.size() == 4) answer = kwz::taxagency::Firma(args[1], args[2], args[3]);
  if (args[0] == L"verifica" && args.size() == 3) answer = kwz::taxagency::Verifica(args[1], args[2]);
  const double seconds = Now() - start;
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  std::printf("%.4f %.2f %.2f %s\n", seconds, counters.PeakWorkingSetSize / 1048576.0,
              counters.PeakPagefileUsage / 1048576.0, kwz::WideToUtf8(answer.substr(0, 2)).c_str());
  return 0;
}

Measure RunChild(const std::wstring& arguments) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring command = L"\"" + std::wstring(self) + L"\" --one " + arguments;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readRaw = nullptr, writeRaw = nullptr;
  CreatePipe(&readRaw, &writeRaw, &inherit, 0);
  kwz::ScopedHandle readEnd(readRaw), writeEnd(writeRaw);
  SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = writeEnd.get();
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  Measure m;
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
    m.answer = "no child";
    return m;
  }
  kwz::ScopedHandle processHandle(process.hProcess), threadHandle(process.hThread);
  writeEnd.reset();
  std::string output;
  char buffer[256];
  DWORD got = 0;
  while (ReadFile(readEnd.get(), buffer, sizeof buffer, &got, nullptr) && got > 0) output.append(buffer, got);
  WaitForSingleObject(processHandle.get(), INFINITE);
  char answer[16] = {};
  std::sscanf(output.c_str(), "%lf %lf %lf %15s", &m.seconds, &m.peakWorkingSetMiB, &m.peakPrivateMiB, answer);
  m.answer = answer;
  return m;
}

void MakeFile(const std::wstring& path, uint64_t size) {
  kwz::ScopedFile file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  std::vector<uint8_t> block(1 << 20);
  uint32_t x = 12345;
  for (uint8_t& b : block) b = static_cast<uint8_t>((x = x * 1103515245 + 12345) >> 24);
  for (uint64_t written = 0; written < size; written += block.size()) {
    DWORD done = 0;
    WriteFile(file.get(), block.data(), static_cast<DWORD>(std::min<uint64_t>(block.size(), size - written)), &done,
              nullptr);
  }
}

void Report(const char* operation, int mib, const Measure& m) {
  const double mb = mib * 1048576.0 / 1e6;
  std::printf("%-9s %5d MiB  %8.3f s  %8.1f MB/s  peak working set %7.1f MiB  peak private %7.1f MiB  answer %s\n",
              operation, mib, m.seconds, m.seconds > 0 ? mb / m.seconds : 0.0, m.peakWorkingSetMiB, m.peakPrivateMiB,
              m.answer.c_str());
}

}  // namespace

int main() {
  int count = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::wstring> args(argv + 1, argv + count);
  LocalFree(argv);
  if (args.size() >= 2 && args[0] == L"--one") return RunOne({args.begin() + 1, args.end()});
  if (args.size() < 2) {
    std::fprintf(stderr, "usage: taxagency_engine_bench WORKDIR CIFNIF [SIZE_MIB...]\n");
    return 2;
  }
  const std::wstring dir = args[0], cifNif = args[1];
  std::vector<int> sizes;
  for (size_t i = 2; i < args.size(); ++i) sizes.push_back(std::stoi(args[i]));
  if (sizes.empty()) sizes = {1, 10, 100};

  CreateDirectoryW(dir.c_str(), nullptr);
  Report("idle", 0, RunChild(L"idle"));
  for (int mib : sizes) {
    const std::wstring base = dir + L"\\doc" + std::to_wstring(mib);
    MakeFile(base + L".bin", uint64_t(mib) << 20);
    Report("FIRMA", mib, RunChild(L"firma \"" + base + L".bin\" " + cifNif + L" \"" + base + L".kwz\""));
    Report("VERIFICA", mib, RunChild(L"verifica \"" + base + L".kwz\" \"" + base + L".out\""));
    DeleteFileW((base + L".bin").c_str());
    DeleteFileW((base + L".kwz").c_str());
    DeleteFileW((base + L".out").c_str());
  }
  return 0;
}
