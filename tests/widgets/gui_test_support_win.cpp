/*
 * Implements the Wine GUI test helpers. They include a per-program registry setting for unmanaged
 * windows, which restarts the process when the setting came too late, and message-pumping loops. A
 * background thread finds and answers the UI thread's dialogs, MakeDropFiles builds a WM_DROPFILES
 * block, and a screenshot saver writes a minimal PNG by hand with zlib. DialogAnswerer shares its
 * queued answers and its seen dialogs with the test thread under one mutex. Its watcher runs from
 * construction until the destructor sets stop_ and joins it. The pumps only see the calling
 * thread's queue, so they must run on the thread that owns the windows.
 */
#include "tests/widgets/gui_test_support.h"

#include <shlobj.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "runtime/scoped_win.h"
#include "runtime/win_paths.h"
#include "runtime/win_text.h"

namespace kwz::testing {

namespace {

enum class Setting { kFailed, kWasSet, kSetNow };

Setting SetUnmanagedWindows(const std::wstring& exe) {
  // The key is per program file under HKEY_CURRENT_USER and is created when absent.
  const std::wstring key = L"Software\\Wine\\AppDefaults\\" + exe + L"\\X11 Driver";
  ScopedRegKey handle;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr,
                      handle.put(), nullptr) != 0) {
    return Setting::kFailed;
  }
  // Any stored value beginning with 'N' counts as already set. A value too long for the
  // 8-character buffer fails the query and is then overwritten.
  wchar_t value[8] = {};
  DWORD size = sizeof value;
  if (RegQueryValueExW(handle.get(), L"Managed", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size) == 0 &&
      value[0] == L'N') {
    return Setting::kWasSet;
  }
  // The size counts the terminator too: two wide characters.
  if (RegSetValueExW(handle.get(), L"Managed", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"N"), 2 * sizeof(wchar_t)) != 0) {
    return Setting::kFailed;
  }
  return Setting::kSetNow;
}

}  // namespace

bool PreferUnmanagedWindowsFor(const std::wstring& exeName) {
  return SetUnmanagedWindows(exeName) != Setting::kFailed;
}

bool PreferUnmanagedWindows() {
  std::wstring exe = ModuleFileNameW();
  // find_last_of returns npos when there is no separator, and npos+1 wraps to 0, which keeps the
  // whole name.
  exe = exe.substr(exe.find_last_of(L"\\/") + 1);
  const Setting setting = SetUnmanagedWindows(exe);
  // Only kSetNow restarts. The restarted child reaches this call again, now sees kWasSet and
  // carries on, so the restart happens once.
  if (setting != Setting::kSetNow) return setting == Setting::kWasSet;
  // The display driver read its settings when this process started: run the
  // program again, with the setting in force, and end with its result.
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  std::wstring commandLine = GetCommandLineW();
  // CreateProcessW may write into its command-line buffer, hence the writable copy. Handles are
  // inherited, so the child shares this process's standard handles.
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
    return false;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exitCode = 1;
  GetExitCodeProcess(process.hProcess, &exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  // Ends this process with the child's exit code. Control never comes back here, so the function
  // has no return after it.
  ExitProcess(exitCode);
}

void PumpMessages(int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  // The do-while makes at least one pass even for ms ≤ 0. The loop may run past the deadline by
  // one dispatch plus the 5 ms sleep.
  do {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    Sleep(5);
  } while (std::chrono::steady_clock::now() < end);
}

bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done() && std::chrono::steady_clock::now() < end) PumpMessages(10);
  return done();
}

std::string TextOf(HWND hwnd) {
  const int length = GetWindowTextLengthW(hwnd);
  // length+1 leaves room for the terminator, and the resize keeps only what GetWindowTextW
  // actually copied, which may be shorter.
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(hwnd, text.data(), length + 1)));
  return WideToUtf8(text);
}

RECT ScreenRect(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  return r;
}

namespace {

std::string ClassOf(HWND hwnd) {
  wchar_t name[64];
  const int n = GetClassNameW(hwnd, name, 64);
  // A failed call returns 0 and gives an empty name. Names longer than 63 characters are cut.
  return WideToUtf8(std::wstring_view(name, static_cast<size_t>(n > 0 ? n : 0)));
}

}  // namespace

// thread_ is declared last among the members, so it starts only after uiThread_, the mutex and the
// vectors Watch uses are constructed.
DialogAnswerer::DialogAnswerer(DWORD uiThread) : uiThread_(uiThread), thread_([this] { Watch(); }) {}

DialogAnswerer::~DialogAnswerer() {
  stop_ = true;
  thread_.join();
}

void DialogAnswerer::Queue(Answer answer) {
  std::lock_guard lock(mutex_);
  answers_.push_back(std::move(answer));
}

std::vector<SeenDialog> DialogAnswerer::Seen() {
  std::lock_guard lock(mutex_);
  return seen_;
}

void DialogAnswerer::Watch() {
  // Holds the dialogs already handled, so a dialog still visible on the next scan is not answered
  // twice.
  std::vector<HWND> answered;
  while (!stop_) {
    std::vector<HWND> dialogs;
    EnumThreadWindows(
        uiThread_,
        [](HWND hwnd, LPARAM lp) {
          // Only the visible top-level windows of uiThread_ with the standard dialog class are
          // collected.
          if (IsWindowVisible(hwnd) && ClassOf(hwnd) == "#32770") reinterpret_cast<std::vector<HWND>*>(lp)->push_back(hwnd);
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&dialogs));
    for (HWND dialog : dialogs) {
      if (std::find(answered.begin(), answered.end(), dialog) != answered.end()) continue;
      Sleep(100);  // let it finish painting and set its focus
      SeenDialog seen{TextOf(dialog), {}, {}, {}};
      std::vector<std::pair<HWND, std::string>> buttons;
      // Walks direct children only, so static texts and buttons are listed in creation order. Edit
      // boxes come from EnumChildWindows below, which also descends into nested children.
      for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        const std::string cls = ClassOf(child);
        const std::string text = TextOf(child);
        if (cls == "Static" && !text.empty()) seen.text += (seen.text.empty() ? "" : "\n") + text;
        if (cls == "Button") {
          seen.buttons.push_back(text);
          buttons.emplace_back(child, text);
        }
      }
      EnumChildWindows(
          dialog,
          [](HWND child, LPARAM lp) {
            if (ClassOf(child) == "Edit") reinterpret_cast<SeenDialog*>(lp)->edits.push_back(TextOf(child));
            return TRUE;
          },
          reinterpret_cast<LPARAM>(&seen));
      // A default Answer has an empty button and key 0, which presses the first button found.
      Answer answer;
      {
        std::lock_guard lock(mutex_);
        seen_.push_back(seen);
        if (!answers_.empty()) {
          answer = answers_.front();
          // Answers are used first-in, first-out, one per newly seen dialog.
          answers_.erase(answers_.begin());
        }
      }
      if (answer.key) {
        // Keys go to the IDYES button when the dialog has one, otherwise to the dialog itself.
        HWND focus = GetDlgItem(dialog, IDYES) ? GetDlgItem(dialog, IDYES) : dialog;
        PostMessageW(focus, WM_KEYDOWN, static_cast<WPARAM>(answer.key), 0);
        PostMessageW(focus, WM_KEYUP, static_cast<WPARAM>(answer.key), 0);
      } else {
        for (const auto& [hwnd, text] : buttons) {
          if (answer.button.empty() || text == answer.button) {
            // Posted rather than sent, so the watcher never blocks on the UI thread. The
            // WM_COMMAND matches what the button itself sends when clicked. When no caption
            // matches, nothing is posted, yet the dialog is still marked answered.
            PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), BN_CLICKED), reinterpret_cast<LPARAM>(hwnd));
            break;
          }
        }
      }
      answered.push_back(dialog);
    }
    Sleep(20);
  }
}

HGLOBAL MakeDropFiles(const std::vector<std::string>& names) {
  std::wstring list;
  // Each name ends with a NUL and the whole list with one more, the double-NUL ending that
  // DROPFILES readers expect.
  for (const std::string& name : names) list.append(Utf8ToWide(name)).append(1, L'\0');
  list.append(1, L'\0');
  const size_t bytes = list.size() * sizeof(wchar_t);
  // GHND memory is moveable and zeroed, so the point and fNC fields stay 0. The handle goes to the
  // caller.
  HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + bytes);
  auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), list.data(), bytes);
  GlobalUnlock(memory);
  return memory;
}

namespace {

void PutU32(std::string& out, uint32_t v) {
  // Most significant byte first, as PNG stores its integers.
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

void PutChunk(std::string& out, const char* type, const std::string& body) {
  PutU32(out, static_cast<uint32_t>(body.size()));
  std::string typed = std::string(type, 4) + body;
  out += typed;
  // The CRC covers the type and body but not the length field.
  PutU32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()))));
}

}  // namespace

std::string SaveScreenshot(HWND hwnd, const std::string& name) {
  RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
  // Gives the forced repaint 150 ms of message pumping to reach the screen before copying.
  PumpMessages(150);
  // The client area: without a window manager the frame is not drawn.
  RECT r;
  GetClientRect(hwnd, &r);
  // Treats the RECT as two POINTs and converts both corners to screen coordinates.
  MapWindowPoints(hwnd, HWND_DESKTOP, reinterpret_cast<POINT*>(&r), 2);
  const int width = r.right - r.left, height = r.bottom - r.top;
  ScopedGetDC screen(nullptr);
  ScopedMemoryDc memory(CreateCompatibleDC(screen.get()));
  BITMAPINFO info{};
  // A negative height makes the DIB top-down, so row 0 of bits is the top row. Each pixel has four
  // bytes in blue, green, red, unused order.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  ScopedGdiObject bitmap(CreateDIBSection(screen.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  {
    ScopedSelect select(memory.get(), bitmap.get());
    // The selection ends with this scope before the bits are read, and GdiFlush makes sure the
    // copy has finished.
    BitBlt(memory.get(), 0, 0, width, height, screen.get(), r.left, r.top, SRCCOPY);
  }
  GdiFlush();
  std::string raw;
  const auto* pixels = static_cast<const uint8_t*>(bits);
  for (int y = 0; y < height; ++y) {
    // Each PNG scanline starts with filter byte 0 (none), followed by the pixel bytes reordered
    // from BGR to RGB, with the fourth byte dropped.
    raw += '\0';
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = pixels + (static_cast<size_t>(y) * width + x) * 4;
      raw += static_cast<char>(p[2]);
      raw += static_cast<char>(p[1]);
      raw += static_cast<char>(p[0]);
    }
  }
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packedSize, '\0');
  compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
           static_cast<uLong>(raw.size()));
  packed.resize(packedSize);
  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  PutU32(header, static_cast<uint32_t>(width));
  PutU32(header, static_cast<uint32_t>(height));
  // Bit depth 8, colour type 2 (RGB), then compression, filter and interlace methods 0.
  header += std::string("\x08\x02\x00\x00\x00", 5);
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", packed);
  PutChunk(png, "IEND", "");

  const char* binary = std::getenv("KWZ_BINARY_DIR");
  // Prefixing "Z:" turns the Unix build path into a Wine drive path. Without the variable, the
  // folder is relative to the current directory.
  std::string dir = binary ? std::string("Z:") + binary + "/test-artifacts" : "test-artifacts";
  CreateDirectoryW(Utf8ToWide(dir).c_str(), nullptr);
  const std::string path = dir + "/" + name + ".png";
  std::ofstream(path, std::ios::binary) << png;
  return path;
}

}  // namespace kwz::testing
