// Long work from the window under Wine: a file of a few hundred megabytes,
// made at test time, signed and verified by the real component on the
// window's worker while the window goes on answering; "Cancelar", closing
// during the work, and a component without progress (the fake, as another
// maker's would be).

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "app/main_window.h"
#include "runtime/scoped_win.h"
#include "tests/app/signing_pages_fixture.h"
#include "tests/widgets/gui_test_support.h"

namespace kwz::app {
namespace {

const bool kUnmanagedWindows = kwz::testing::PreferUnmanagedWindows();

using namespace window_test;
using kwz::testing::PumpUntil;

// Large enough for a few seconds of signing under Wine; made sparse, so
// that only the signed file takes room on the disk.
constexpr uint64_t kLargeSize = 300ull << 20;
constexpr int kLongWorkMs = 120000;
constexpr int kAnswerLimitMs = 100;

constexpr char kCancelAndClose[] = "Hay una operación en curso. ¿Quieres cancelarla y salir?";
constexpr char kCloseWhenDone[] =
    "Hay una operación en curso que no se puede cancelar. ¿Quieres salir cuando termine?";

// A file of `size` zero bytes that the system need not write.
void MakeLargeFile(const fs::path& path, uint64_t size) {
  ScopedFile file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(file);
  LARGE_INTEGER end;
  end.QuadPart = static_cast<LONGLONG>(size);
  ASSERT_TRUE(SetFilePointerEx(file.get(), end, nullptr, FILE_BEGIN));
  ASSERT_TRUE(SetEndOfFile(file.get()));
}

// From another thread, asks the window every 20 ms whether it answers
// (SendMessageTimeout with WM_NULL) and keeps the slowest answer.
class AnswerProbe {
 public:
  explicit AnswerProbe(HWND window)
      : thread_([this, window] {
          while (!stop_) {
            const auto start = std::chrono::steady_clock::now();
            DWORD_PTR result = 0;
            const bool answered = SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result) != 0;
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                                  start).count();
            slowestMs_ = std::max<long long>(slowestMs_, answered ? ms : 5000);
            ++asked_;
            Sleep(20);
          }
          finished_ = true;
        }) {}
  ~AnswerProbe() { Stop(); }
  // The window's thread keeps answering until the last question is in.
  void Stop() {
    stop_ = true;
    PumpUntil([this] { return finished_.load(); });
    if (thread_.joinable()) thread_.join();
  }
  long long SlowestMs() const { return slowestMs_; }
  int Asked() const { return asked_; }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<bool> finished_{false};
  std::atomic<long long> slowestMs_{0};
  std::atomic<int> asked_{0};
  std::thread thread_;
};

struct Sizes {
  uint64_t size = 0;
  FILETIME written{};
  friend bool operator==(const Sizes& a, const Sizes& b) {
    return a.size == b.size && CompareFileTime(&a.written, &b.written) == 0;
  }
};

// Size and last write time: enough to tell that a file of hundreds of
// megabytes was not touched.
Sizes SizeAndTime(const fs::path& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data);
  return {(uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow, data.ftLastWriteTime};
}

class LongWorkTest : public SigningPagesTest {
 protected:
  void SetUp() override {
    SigningPagesTest::SetUp();
    large_ = folder_ / L"grande ñ.bin";
    MakeLargeFile(large_, kLargeSize);
  }

  // The folder's names, hidden ones included: a temporary file left behind
  // shows here.
  std::vector<fs::path> Files() const {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder_)) files.push_back(entry.path().filename());
    std::sort(files.begin(), files.end());
    return files;
  }

  // Clicks without waiting for the work, answering the question it asks.
  static std::vector<SeenDialog> Press(widgets::Button* button, const std::vector<Answer>& answers = {}) {
    DialogAnswerer answerer;
    for (const Answer& answer : answers) answerer.Queue(answer);
    SendMessageW(button->hwnd(), BM_CLICK, 0, 0);
    return answerer.Seen();
  }

  // Opens the window with the progress row and "Cancelar" showing from the
  // first percentage on, so that a cancel lands early in the work, well
  // before its last look for one.
  MainWindow& OpenForCancelling() {
    progressDelayMs_ = 0;
    return Open();
  }

  // Waits until the page's progress row shows, presses "Cancelar" as soon
  // as it does, and waits for the end.
  void PressCancelar(WorkProgress* row) {
    ASSERT_TRUE(PumpUntil([&] { return row->IsVisible() && row->cancelButton().IsVisible(); }, kLongWorkMs));
    const int at = row->bar().Position();
    SendMessageW(row->cancelButton().hwnd(), BM_CLICK, 0, 0);
    EXPECT_FALSE(row->cancelButton().IsEnabled());
    ASSERT_TRUE(PumpUntil([&] { return !window_->Working(); }, kLongWorkMs));
    std::printf("\"Cancelar\" pressed at %d %%\n", at);
  }

  fs::path large_;
};

// A file of 300 MB signed from the window: while the worker signs, the
// window answers within 100 ms, the progress row shows a rising percentage
// and the inputs and both operation buttons are disabled; then the same
// four green lines as ever, and everything enabled again. Then "Cancelar"
// while verifying that signed file and while signing over it: the cancel
// lines on red, the existing file as it was, no temporary file; and the
// next operation works.
TEST_F(LongWorkTest, SigningAHugeFileKeepsTheWindowAnsweringAndCancelWritesNothing) {
  Register();
  MainWindow& w = OpenForCancelling();
  w.RouteFileByExtension(Utf8(large_));
  const fs::path signedFile = folder_ / L"grande ñ.bin.kwz";
  ASSERT_EQ(fs::path(Utf8ToWide(TextOf(w.fDocDestino->edit().hwnd()))), signedFile);

  const auto started = std::chrono::steady_clock::now();
  EXPECT_TRUE(Press(w.btFirmar).empty());
  ASSERT_TRUE(w.Working());
  EXPECT_EQ(w.mResultFirm->Lines(), Lines{"Firmado fichero, espere por favor..."});
  EXPECT_EQ(w.mResultFirm->Background(), kWhite);
  const std::vector<widgets::Window*> disabled{&w.fDocOrigen->edit(), &w.fDocOrigen->browseButton(),
                                               w.rgOpcDoc,           w.fDocDestino,
                                               w.cbCertificados,     w.eCIF,
                                               w.btFirmar,           w.btVerificar};
  for (widgets::Window* control : disabled) EXPECT_FALSE(control->IsEnabled());
  EXPECT_FALSE(IsWindowEnabled(w.rgOpcDoc->ItemHwnd(1)));
  EXPECT_EQ(GetFocus(), w.mResultFirm->hwnd()) << "the focus left the disabled button";

  AnswerProbe probe(w.hwnd());
  std::vector<int> positions;
  std::string percentage;
  bool cancelShown = false;
  ASSERT_TRUE(PumpUntil(
      [&] {
        WorkProgress& row = *w.pnProgresoFirm;
        if (row.IsVisible() && !row.bar().Marquee()) {
          positions.push_back(row.bar().Position());
          percentage = row.percentage().Text();
          cancelShown = cancelShown || row.cancelButton().IsVisible();
        }
        return !w.Working();
      },
      kLongWorkMs));
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
  probe.Stop();
  std::printf("signing %llu MB from the window: %lld ms; WM_NULL asked %d times, slowest answer %lld ms; %zu "
              "positions seen\n",
              static_cast<unsigned long long>(kLargeSize >> 20), static_cast<long long>(ms), probe.Asked(),
              probe.SlowestMs(), positions.size());

  EXPECT_GE(probe.Asked(), 10);
  EXPECT_LT(probe.SlowestMs(), kAnswerLimitMs);
  ASSERT_GE(positions.size(), 2u);
  EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
  EXPECT_LT(positions.front(), positions.back());
  EXPECT_EQ(percentage, std::to_string(positions.back()) + " %");
  EXPECT_TRUE(cancelShown);

  const Lines lines = w.mResultFirm->Lines();
  ASSERT_EQ(lines.size(), 4u) << lines.back();
  EXPECT_EQ(lines[1], "El fichero se ha firmado de forma correcta.");
  EXPECT_EQ(lines[2].rfind("Datos del certificado: \"", 0), 0u) << lines[2];
  EXPECT_EQ(lines[3], "Fin del proceso de firma");
  EXPECT_EQ(w.mResultFirm->Background(), kGreen);
  for (widgets::Window* control : disabled) EXPECT_TRUE(control->IsEnabled());
  EXPECT_FALSE(w.pnProgresoFirm->IsVisible());
  EXPECT_EQ(GetFocus(), w.btFirmar->hwnd()) << "the focus is back";
  ASSERT_GT(SizeAndTime(signedFile).size, kLargeSize);

  // Cancelling.
  const fs::path earlier = folder_ / L"anterior.bin";
  WriteFile(earlier, "anterior");
  const std::vector<fs::path> files = Files();

  {
    SCOPED_TRACE("verifying into an existing file");
    w.RouteFileByExtension(Utf8(signedFile));
    w.fInfDestino->SetFileName(Utf8(earlier));
    EXPECT_EQ(Press(w.btVerificar, {{"&Si"}}).size(), 1u);
    PressCancelar(w.pnProgresoVer);
    EXPECT_EQ(w.mResultVer->Lines(),
              (Lines{"Verificando fichero, espere por favor...", "Error en verificación código \"30\"",
                     "Error \"Operación cancelada\"", "Fin del proceso de verificación"}));
    EXPECT_EQ(w.mResultVer->Background(), kRed);
    EXPECT_TRUE(FileHolds(earlier, "anterior"));
    EXPECT_EQ(Files(), files);
  }
  {
    SCOPED_TRACE("signing over the signed file");
    const Sizes before = SizeAndTime(signedFile);
    w.pcUso->SetActivePageIndex(1);
    EXPECT_EQ(Press(w.btFirmar, {{"&Si"}}).size(), 1u);
    PressCancelar(w.pnProgresoFirm);
    EXPECT_EQ(w.mResultFirm->Lines(),
              (Lines{"Firmado fichero, espere por favor...", "Error en firma código \"30\"",
                     "Error \"Operación cancelada\"", "Fin del proceso de firma"}));
    EXPECT_EQ(w.mResultFirm->Background(), kRed);
    EXPECT_TRUE(SizeAndTime(signedFile) == before);
    EXPECT_EQ(Files(), files);
    EXPECT_TRUE(w.btFirmar->IsEnabled());
  }
  {
    SCOPED_TRACE("the next one works");
    w.RouteFileByExtension(Utf8(document_));
    Click(w.btFirmar);
    EXPECT_EQ(w.mResultFirm->Background(), kGreen);
    EXPECT_EQ(w.mResultFirm->Lines().size(), 4u);
  }
}

// "Salir" during the work: the question, then on "Si" the call is
// cancelled and the window closes, with nothing written. (Answering "No"
// is seen with the fake component below, whose call waits for the test.)
TEST_F(LongWorkTest, ClosingDuringTheWorkAsksThenCancelsAndCloses) {
  Register();
  MainWindow& w = OpenForCancelling();
  w.RouteFileByExtension(Utf8(large_));
  const std::vector<fs::path> files = Files();
  Press(w.btFirmar);
  ASSERT_TRUE(PumpUntil([&] { return w.pnProgresoFirm->cancelButton().IsVisible(); }, kLongWorkMs));
  const std::vector<SeenDialog> seen = Press(w.btClose, {{"&Si"}});
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].caption, "Confirmación");
  EXPECT_EQ(seen[0].text, kCancelAndClose);
  EXPECT_EQ(seen[0].buttons, (Lines{"&Si", "&No"}));
  ASSERT_TRUE(PumpUntil([&] { return w.hwnd() == nullptr; }, kLongWorkMs));
  EXPECT_FALSE(w.Working());
  EXPECT_EQ(Files(), files) << "no signed file, no temporary file";
}

// A component without the progress interface: a short call shows no row
// at all; a long one a running bar without a percentage and without
// "Cancelar", the same lines at the end. Closing meanwhile asks: "No"
// goes on, "Si" closes once the call has ended.
TEST_F(LongWorkTest, AComponentWithoutProgressGetsARunningBar) {
  FakeLog fake;
  MainWindow& w = Open(&fake);
  w.RouteFileByExtension(Utf8(document_));
  {
    SCOPED_TRACE("short");
    bool rowSeen = false;
    Press(w.btFirmar);
    ASSERT_TRUE(PumpUntil([&] {
      rowSeen = rowSeen || w.pnProgresoFirm->IsVisible();
      return !w.Working();
    }));
    EXPECT_FALSE(rowSeen);
    EXPECT_EQ(w.mResultFirm->Lines(), (Lines{"Firmado fichero, espere por favor...", "El fichero se ha firmado de forma correcta.",
                                             "Datos del certificado: \"fake\"", "Fin del proceso de firma"}));
  }
  ScopedHandle release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  fake.release = release.get();
  {
    SCOPED_TRACE("long");
    Press(w.btFirmar);
    ASSERT_TRUE(PumpUntil([&] { return w.pnProgresoFirm->IsVisible(); }));
    PumpMessages(100);
    EXPECT_TRUE(w.pnProgresoFirm->bar().Marquee());
    EXPECT_EQ(w.pnProgresoFirm->percentage().Text(), "");
    EXPECT_FALSE(w.pnProgresoFirm->cancelButton().IsVisible());
    SetEvent(release.get());
    ASSERT_TRUE(PumpUntil([&] { return !w.Working(); }));
    EXPECT_EQ(w.mResultFirm->Lines().size(), 4u);
    EXPECT_EQ(w.mResultFirm->Background(), kGreen);
    EXPECT_FALSE(w.pnProgresoFirm->IsVisible());
    ResetEvent(release.get());
  }
  {
    SCOPED_TRACE("closing: No, then Si waits for the end");
    Press(w.btFirmar);
    ASSERT_TRUE(PumpUntil([&] { return w.pnProgresoFirm->IsVisible(); }));
    for (const char* answer : {"&No", "&Si"}) {
      DialogAnswerer answerer;
      answerer.Queue({answer});
      SendMessageW(w.hwnd(), WM_CLOSE, 0, 0);
      const std::vector<SeenDialog> seen = answerer.Seen();
      ASSERT_EQ(seen.size(), 1u);
      EXPECT_EQ(seen[0].caption, "Confirmación");
      EXPECT_EQ(seen[0].text, kCloseWhenDone);
      PumpMessages(100);
      EXPECT_TRUE(IsWindow(w.hwnd())) << "the call goes on";
      EXPECT_TRUE(w.Working());
    }
    SetEvent(release.get());
    ASSERT_TRUE(PumpUntil([&] { return w.hwnd() == nullptr; }));
  }
  EXPECT_EQ(fake.created, 3);
  EXPECT_EQ(fake.released, 3);
}

}  // namespace
}  // namespace kwz::app
