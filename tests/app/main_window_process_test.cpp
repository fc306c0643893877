// The window started as a process of its own, as the shell, the file-type
// association or a script starts the program: the file named on its real
// command line arrives whole in the right field, whatever the script and
// length of its name and of the program's own folder.

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/scoped_win.h"
#include "runtime/win_paths.h"
#include "runtime/win_text.h"
#include "tests/app/table_of_names.h"
#include "tests/widgets/gui_test_support.h"

namespace kwz::app {
namespace {

using namespace window_test;

// What the probe reports of its window.
struct Shown {
  int page = -1;
  std::string fDocOrigen, fDocDestino, fInfFirmado, fInfDestino;
  std::vector<std::string> errors;
};

Shown ParseReport(const std::string& report) {
  Shown shown;
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) {
    const size_t equals = line.find('=');
    const std::string key = line.substr(0, equals), value = line.substr(equals + 1);
    if (key == "page") shown.page = std::stoi(value);
    if (key == "fDocOrigen") shown.fDocOrigen = value;
    if (key == "fDocDestino") shown.fDocDestino = value;
    if (key == "fInfFirmado") shown.fInfFirmado = value;
    if (key == "fInfDestino") shown.fInfDestino = value;
    if (key == "error") shown.errors.push_back(value);
  }
  return shown;
}

// A start of the program with exactly the command line given.
// Result() waits for it to end and reads what its window showed.
class ProbeRun {
 public:
  ProbeRun(const std::wstring& program, std::wstring commandLine, size_t number)
      : report_(NamesFolder() + L"\\informe de la sonda " + std::to_wstring(number) + L".txt") {
    DeleteFileW(report_.c_str());
    // The new process takes a copy of the environment as it is now.
    SetEnvironmentVariableW(L"KWZ_PROBE_REPORT", report_.c_str());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                       &started)) {
      process_.reset(started.hProcess);
      const ScopedHandle thread(started.hThread);
    }
  }

  Shown Result() {
    if (!process_) {
      ADD_FAILURE() << "the probe did not start";
      return {};
    }
    // Messages go on being handled meanwhile: the probe's window may send
    // to every top-level window.
    const bool ended = kwz::testing::PumpUntil(
        [&] { return WaitForSingleObject(process_.get(), 0) == WAIT_OBJECT_0; }, 60000);
    DWORD exitCode = 1;
    GetExitCodeProcess(process_.get(), &exitCode);
    EXPECT_TRUE(ended && exitCode == 0) << "the probe ended with " << exitCode;
    return ParseReport(ReadBytes(report_));
  }

 private:
  std::wstring report_;
  ScopedHandle process_;
};

class ProgramProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kwz::testing::PreferUnmanagedWindowsFor(L"window_probe.exe"));
    RemoveTree(NamesFolder());
    // The program in a folder named in three scripts, with spaces.
    const std::wstring folder = NamesFolder() + L"\\Programa Łódź Ωμέγα 📄";
    MakeFolders(folder);
    program_ = folder + L"\\window_probe.exe";
    ASSERT_TRUE(CopyFileW((FolderOf(ModuleFileNameW()) + L"\\window_probe.exe").c_str(), program_.c_str(), FALSE));
  }
  void TearDown() override { RemoveTree(NamesFolder()); }

  std::wstring program_;
};

// For each name of the table: the document with the program and the name in
// quotes, and its signed file with both unquoted (as the module path gives
// the program, so the whole rest of the line is the name, spaces included).
TEST_F(ProgramProcessTest, CommandLineNameArrivesWhole) {
  ASSERT_GE(FullName(TableOfNames().back()).size(), 300u);
  // All started at once, read in turn.
  std::vector<std::unique_ptr<ProbeRun>> runs;
  for (const NamedFile& named : TableOfNames()) {
    const std::wstring document = FullName(named);
    runs.push_back(std::make_unique<ProbeRun>(program_, L"\"" + program_ + L"\" \"" + document + L"\"", runs.size()));
    runs.push_back(std::make_unique<ProbeRun>(program_, program_ + L" " + document + L"kwz", runs.size()));
  }
  auto run = runs.begin();
  for (const NamedFile& named : TableOfNames()) {
    const std::string document = WideToUtf8(FullName(named));
    const std::string signedFile = document + "kwz";
    {
      SCOPED_TRACE(std::string(named.label) + ", quoted");
      const Shown shown = (*run++)->Result();
      EXPECT_EQ(shown.page, 1);
      EXPECT_EQ(shown.fDocOrigen, document);
      EXPECT_EQ(shown.fDocDestino, signedFile);
      EXPECT_EQ(shown.fInfFirmado, "");
      EXPECT_TRUE(shown.errors.empty()) << shown.errors.front();
    }
    {
      SCOPED_TRACE(std::string(named.label) + ", unquoted");
      const Shown shown = (*run++)->Result();
      EXPECT_EQ(shown.page, 2);
      EXPECT_EQ(shown.fInfFirmado, signedFile);
      EXPECT_EQ(shown.fInfDestino, document);
      EXPECT_EQ(shown.fDocOrigen, "");
      EXPECT_TRUE(shown.errors.empty()) << shown.errors.front();
    }
  }
}

}  // namespace
}  // namespace kwz::app
