// Signs and verifies files of 1, 10 and 100 MiB with the engine and reports,
// per operation, the time, the throughput and the process's peak memory.
// Every operation runs in a child process of its own, so that each peak is
// that operation's alone; an idle child gives the baseline. "cold" is the
// first operation of a process; "warm" follows a small signing and
// verification in the same process, as in a program that has used the
// component before. Under Wine the first use of the trusted roots in a
// process copies them into the registry and reads them back, some two
// thousand requests to the Wine server: about 0.3 s on an idle machine of
// two processors, half that while another program keeps one of them busy,
// as each request then waits for no sleeping processor to wake. A cold
// verification pays it, whatever the file's size. Beside each operation,
// its floor: a child that only reads the same input and writes an output
// of the same size (flushed to disk, as the engine's output is before it
// replaces the destination), with no hashing and no encoding; each
// operation is then printed as a ratio of its floor, with the target.
// Beside each time, the processor time the child used meanwhile, on all
// its threads: a time near that processor time divided by the machine's
// processors is held up by the processors, not by waiting. The runs of an
// operation and of its floor alternate; each time is the median of seven
// runs, and each ratio the median of the ratios of runs made side by side.
//
//   taxagency_engine_bench.exe WORKDIR CIFNIF [SIZE_MIB...]
//   taxagency_engine_bench.exe --one [--warm WORKDIR] firma|verifica|idle SOURCE [CIFNIF] DESTINATION
//   taxagency_engine_bench.exe --one floor SOURCE DESTINATION OUTPUT_BYTES

#include <windows.h>
#include <psapi.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/scoped_win.h"
#include "runtime/win_paths.h"
#include "runtime/win_text.h"
#include "taxagency/engine/operations.h"

namespace {

struct Measure {
  double seconds = 0;
  double cpuSeconds = 0;  // the process's own, all its threads, user and kernel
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

// The processor time this process has used so far, on all its threads.
double CpuSeconds() {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
  const auto seconds = [](FILETIME t) { return ((uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime) / 1e7; };
  return seconds(kernel) + seconds(user);
}

// The least an operation costs: `source` read whole, and `bytes` written
// to a new `destination` in the engine's pieces and flushed to disk.
bool CopyFloor(const std::wstring& source, const std::wstring& destination, uint64_t bytes) {
  kwz::ScopedFile in(CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  kwz::ScopedFile out(CreateFileW(destination.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  if (!in || !out) return false;
  std::vector<uint8_t> buffer(4 << 20);
  DWORD got = 0;
  uint64_t written = 0;
  while (ReadFile(in.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) && got > 0) {
    const DWORD want = static_cast<DWORD>(std::min<uint64_t>(got, bytes - written));
    DWORD done = 0;
    if (want > 0 && !WriteFile(out.get(), buffer.data(), want, &done, nullptr)) return false;
    written += done;
  }
  for (DWORD done = 0; written < bytes; written += done) {
    const DWORD want = static_cast<DWORD>(std::min<uint64_t>(buffer.size(), bytes - written));
    if (!WriteFile(out.get(), buffer.data(), want, &done, nullptr) || done == 0) return false;
  }
  return FlushFileBuffers(out.get()) != FALSE;
}

// In the child: runs one operation and prints "seconds peakWS peakPrivate answer cpuSeconds".
int RunOne(std::vector<std::wstring> args) {
  if (args.size() > 2 && args[0] == L"--warm") {
    const std::wstring dir = args[1];
    kwz::taxagency::Firma(dir + L"\\warm.bin", L"B12345674", dir + L"\\warm.kwz");
    kwz::taxagency::Verifica(dir + L"\\warm.kwz", dir + L"\\warm.out");
    args.erase(args.begin(), args.begin() + 2);
  }
  const double start = Now(), cpuStart = CpuSeconds();
  std::wstring answer = L"00";
  if (args[0] == L"firma" && args.size() == 4) answer = kwz::taxagency::Firma(args[1], args[2], args[3]);
  if (args[0] == L"verifica" && args.size() == 3) answer = kwz::taxagency::Verifica(args[1], args[2]);
  if (args[0] == L"floor" && args.size() == 4 && !CopyFloor(args[1], args[2], std::stoull(args[3]))) answer = L"99";
  const double seconds = Now() - start, cpuSeconds = CpuSeconds() - cpuStart;
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  std::printf("%.4f %.2f %.2f %s %.4f\n", seconds, counters.PeakWorkingSetSize / 1048576.0,
              counters.PeakPagefileUsage / 1048576.0, kwz::WideToUtf8(answer.substr(0, 2)).c_str(), cpuSeconds);
  return 0;
}

Measure RunChildOnce(const std::wstring& arguments) {
  std::wstring command = L"\"" + kwz::ModuleFileNameW() + L"\" --one " + arguments;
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
  std::sscanf(output.c_str(), "%lf %lf %lf %15s %lf", &m.seconds, &m.peakWorkingSetMiB, &m.peakPrivateMiB, answer,
              &m.cpuSeconds);
  m.answer = answer;
  return m;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// The runs of one child, which the machine, being shared, makes differ: the
// median time and processor time, the largest peak, any failure.
class Series {
 public:
  void Add(const Measure& m) { runs_.push_back(m); }
  size_t size() const { return runs_.size(); }
  const Measure& operator[](size_t run) const { return runs_[run]; }
  Measure Summary() const {
    Measure summary;
    summary.answer = "00";
    std::vector<double> seconds, cpuSeconds;
    for (const Measure& m : runs_) {
      seconds.push_back(m.seconds);
      cpuSeconds.push_back(m.cpuSeconds);
      summary.peakWorkingSetMiB = std::max(summary.peakWorkingSetMiB, m.peakWorkingSetMiB);
      if (m.answer != "00") summary.answer = m.answer;
    }
    summary.seconds = Median(seconds);
    summary.cpuSeconds = Median(cpuSeconds);
    return summary;
  }

 private:
  std::vector<Measure> runs_;
};

constexpr int kRuns = 7;

uint64_t SizeOf(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
}

// The operation's time as a multiple of its floor's, against the target:
// the median of the ratios of runs made side by side. Its memory against
// the bound. A run that failed, on either side, meets nothing.
void ReportRatio(const char* operation, const char* state, int mib, const Series& op, const Series& floor) {
  constexpr double kTargetRatio = 1.5, kMemoryBoundMiB = 32;
  const Measure summary = op.Summary();
  const bool failed = summary.answer != "00" || floor.Summary().answer != "00";
  std::vector<double> ratios;
  for (size_t run = 0; run < op.size() && run < floor.size(); ++run) {
    if (floor[run].seconds > 0) ratios.push_back(op[run].seconds / floor[run].seconds);
  }
  const double ratio = Median(ratios);
  const bool met = !failed && ratio > 0 && ratio <= kTargetRatio;
  std::printf("%-9s %-4s %5d MiB  %.2fx the floor (target at most %.1fx): %s;  memory %.1f MiB (at most %.0f): %s%s\n",
              operation, state, mib, ratio, kTargetRatio, met ? "met" : "NOT met", summary.peakWorkingSetMiB,
              kMemoryBoundMiB, !failed && summary.peakWorkingSetMiB <= kMemoryBoundMiB ? "met" : "NOT met",
              failed ? "  (a run failed)" : "");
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

void Report(const char* operation, const char* state, int mib, const Measure& m) {
  const double mb = mib * 1048576.0 / 1e6;
  std::printf("%-9s %-4s %5d MiB %8.3f s %8.1f MB/s   processor %6.3f s   peak working set %6.1f MiB   answer %s\n",
              operation, state, mib, m.seconds, m.seconds > 0 ? mb / m.seconds : 0.0, m.cpuSeconds,
              m.peakWorkingSetMiB, m.answer.c_str());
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
  MakeFile(dir + L"\\warm.bin", 1024);
  const std::wstring warm = L"--warm \"" + dir + L"\" ";
  Series idle;
  for (int run = 0; run < kRuns; ++run) idle.Add(RunChildOnce(L"idle"));
  Report("process", "idle", 0, idle.Summary());
  for (int mib : sizes) {
    const std::wstring base = dir + L"\\doc" + std::to_wstring(mib);
    const std::wstring sign = L"firma \"" + base + L".bin\" " + cifNif + L" \"" + base + L".kwz\"";
    const std::wstring verify = L"verifica \"" + base + L".kwz\" \"" + base + L".out\"";
    MakeFile(base + L".bin", uint64_t(mib) << 20);
    // Each operation's runs alternate with its floor's, so that both meet
    // the machine as it is at the time. Each floor has an output of its own,
    // which it replaces from the second run on, as each operation replaces
    // its destination.
    Series signCold, signWarm, signFloor, verifyCold, verifyWarm, verifyFloor;
    for (int run = 0; run < kRuns; ++run) {
      signCold.Add(RunChildOnce(sign));
      signWarm.Add(RunChildOnce(warm + sign));
      signFloor.Add(RunChildOnce(L"floor \"" + base + L".bin\" \"" + base + L".sign-floor\" " +
                                 std::to_wstring(SizeOf(base + L".kwz"))));
      verifyCold.Add(RunChildOnce(verify));
      verifyWarm.Add(RunChildOnce(warm + verify));
      verifyFloor.Add(RunChildOnce(L"floor \"" + base + L".kwz\" \"" + base + L".verify-floor\" " +
                                   std::to_wstring(SizeOf(base + L".bin"))));
    }
    Report("FIRMA", "cold", mib, signCold.Summary());
    Report("FIRMA", "warm", mib, signWarm.Summary());
    Report("floor", "sign", mib, signFloor.Summary());
    Report("VERIFICA", "cold", mib, verifyCold.Summary());
    Report("VERIFICA", "warm", mib, verifyWarm.Summary());
    Report("floor", "vrfy", mib, verifyFloor.Summary());
    if (mib >= 100) {
      ReportRatio("FIRMA", "cold", mib, signCold, signFloor);
      ReportRatio("FIRMA", "warm", mib, signWarm, signFloor);
      ReportRatio("VERIFICA", "cold", mib, verifyCold, verifyFloor);
      ReportRatio("VERIFICA", "warm", mib, verifyWarm, verifyFloor);
    }
    for (const wchar_t* extension : {L".bin", L".kwz", L".out", L".sign-floor", L".verify-floor"}) DeleteFileW((base + extension).c_str());
  }
  for (const wchar_t* name : {L"\\warm.bin", L"\\warm.kwz", L"\\warm.out"}) DeleteFileW((dir + name).c_str());
  return 0;
}
