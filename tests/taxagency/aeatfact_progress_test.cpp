// IAeatFactProgress of aeatfact.dll as a caller uses it: objects created by
// ProgID, the progress posted to a window of another thread, and the cancel
// flag set from that thread while FIRMA or VERIFICA runs.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "runtime/scoped_win.h"
#include "runtime/win_text.h"
#include "signing/automation_object.h"
#include "taxagency/aeat_fact_progress.h"
#include "taxagency/engine/operations.h"
#include "tests/taxagency/aeatfact_library.h"

namespace kwz::taxagency {
namespace {

namespace fs = std::filesystem;

constexpr UINT kProgressMessage = WM_APP + 7;
constexpr UINT kDrainedMessage = WM_APP + 8;
constexpr char kCancelled[] = "30Operación cancelada";
// Sixteen read buffers: a cancel set from the listener's thread at some
// percentage lands while the call is still reading.
constexpr size_t kContentSize = 16u << 20;

// The caller's side: a thread with a message-only window that records the
// percentages posted to it and, from a given percentage on, sets the cancel
// flag the object reads.
class ProgressListener {
 public:
  explicit ProgressListener(int cancelFrom) : cancelFrom_(cancelFrom) {
    thread_ = std::thread([this] { Run(); });
    while (!ready_) std::this_thread::yield();
  }
  ~ProgressListener() {
    PostMessageW(window_, WM_CLOSE, 0, 0);
    thread_.join();
  }

  HWND window() const { return window_; }
  const volatile LONG* flag() const { return &flag_; }

  // The percentages of every message posted before this call from the
  // calling thread: they arrive in the order posted, before this one.
  std::vector<int> Told() {
    drained_ = false;
    PostMessageW(window_, kDrainedMessage, 0, 0);
    while (!drained_) std::this_thread::yield();
    const std::lock_guard<std::mutex> lock(mutex_);
    return told_;
  }

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* self = reinterpret_cast<ProgressListener*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    switch (msg) {
      case kProgressMessage: {
        const std::lock_guard<std::mutex> lock(self->mutex_);
        self->told_.push_back(static_cast<int>(wp));
        if (self->cancelFrom_ >= 0 && static_cast<int>(wp) >= self->cancelFrom_) InterlockedExchange(&self->flag_, 1);
        return 0;
      }
      case kDrainedMessage:
        self->drained_ = true;
        return 0;
      case WM_CLOSE:
        DestroyWindow(hwnd);
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
  }

  void Run() {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.lpszClassName = L"KwzProgressListener";
    RegisterClassW(&windowClass);  // fails harmlessly the second time
    window_ = CreateWindowW(L"KwzProgressListener", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    ready_ = true;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  }

  const int cancelFrom_;  // -1: never
  volatile LONG flag_ = 0;
  HWND window_ = nullptr;
  std::atomic<bool> ready_{false};
  std::atomic<bool> drained_{false};
  std::mutex mutex_;
  std::vector<int> told_;
  std::thread thread_;
};

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Write(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string Utf8(const fs::path& path) { return WideToUtf8(path.wstring()); }

class AeatfactProgressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(com_.succeeded());
    ASSERT_TRUE(library_.Loaded());
    ASSERT_EQ(library_.Register(), S_OK);
    dir_ = fs::temp_directory_path() / L"kwz-progreso ñ";
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    std::string content(kContentSize, '\0');
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>((i * 131) >> 4);
    Write(dir_ / L"plain.bin", content);
    const std::wstring answer = Firma(dir_ / L"plain.bin", L"B12345674", dir_ / L"signed.kwz");
    ASSERT_EQ(answer.substr(0, 2), L"00") << WideToUtf8(answer);
  }
  void TearDown() override {
    EXPECT_EQ(library_.Unregister(), S_OK);
    fs::remove_all(dir_);
  }

  std::vector<fs::path> Files() const {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir_)) files.push_back(entry.path().filename());
    std::sort(files.begin(), files.end());
    return files;
  }

  // FIRMA of the plain file or VERIFICA of the signed one, each into an
  // existing destination, on a fresh object set up with `listener` (its
  // window, and its flag unless `flagAlreadySet`, which sets one first).
  struct Method {
    const char* name;
    std::vector<std::string> arguments;
    fs::path destination;
  };
  std::vector<Method> Methods() const {
    return {{"FIRMA", {Utf8(dir_ / L"plain.bin"), "B12345674", Utf8(dir_ / L"out.kwz")}, dir_ / L"out.kwz"},
            {"VERIFICA", {Utf8(dir_ / L"signed.kwz"), Utf8(dir_ / L"out.bin")}, dir_ / L"out.bin"}};
  }
  std::string Call(const Method& method, ProgressListener& listener, const volatile LONG* flag) {
    signing::AutomationObject object = signing::AutomationObject::Create("AEATFACT.AeatFactCtl");
    ComPtr<IAeatFactProgress> progress;
    EXPECT_EQ(object.Query(__uuidof(IAeatFactProgress), progress.put_void()), S_OK);
    if (!progress) return {};
    EXPECT_EQ(progress->SetProgressWindow(listener.window(), kProgressMessage), S_OK);
    EXPECT_EQ(progress->SetCancelFlag(flag), S_OK);
    const std::vector<std::string_view> arguments(method.arguments.begin(), method.arguments.end());
    return object.Call(method.name, arguments);
  }

  ScopedComInit com_;
  kwz::testing::AeatfactLibrary library_;
  fs::path dir_;
};

void ExpectRising(const std::vector<int>& told) {
  for (size_t i = 1; i < told.size(); ++i) EXPECT_LT(told[i - 1], told[i]) << "message " << i;
}

TEST_F(AeatfactProgressTest, MessagesArriveInOrderAndEndAtOneHundred) {
  for (const Method& method : Methods()) {
    SCOPED_TRACE(method.name);
    ProgressListener listener(-1);
    const std::string answer = Call(method, listener, listener.flag());
    ASSERT_EQ(answer.substr(0, 2), "00") << answer;
    const std::vector<int> told = listener.Told();
    ASSERT_GE(told.size(), 10u);
    EXPECT_EQ(told.front(), 0);
    EXPECT_EQ(told.back(), 100);
    ExpectRising(told);
  }
}

// The flag set before the call, or by the listener's thread as the first
// message (0 %) or the one of a third of the way (33 %) arrives: the call
// stops with the cancel status; the existing destination keeps its bytes,
// nothing else is left in the folder, and 100 % never comes.
TEST_F(AeatfactProgressTest, CancelFromAnotherThreadAtAnyPointWritesNothing) {
  struct Case {
    const char* name;
    int cancelFrom;  // -1: set before the call
  };
  const Case cases[] = {{"before the call", -1}, {"at the start", 0}, {"a third of the way", 33}};
  for (const Method& method : Methods()) {
    Write(method.destination, "anterior");
    const std::vector<fs::path> before = Files();
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(method.name) + ", " + c.name);
      ProgressListener listener(c.cancelFrom);
      volatile LONG setBefore = 1;
      EXPECT_EQ(Call(method, listener, c.cancelFrom < 0 ? &setBefore : listener.flag()), kCancelled);
      const std::vector<int> told = listener.Told();
      ASSERT_FALSE(told.empty());
      EXPECT_LT(told.back(), 100);
      ExpectRising(told);
      EXPECT_EQ(Read(method.destination), "anterior");
      EXPECT_EQ(Files(), before);
    }
  }
  // Without a flag the same object class works as before.
  ProgressListener listener(-1);
  EXPECT_EQ(Call(Methods()[0], listener, nullptr).substr(0, 2), "00");
}

}  // namespace
}  // namespace kwz::taxagency
