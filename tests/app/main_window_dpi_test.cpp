// The window at 125, 150 and 200 % scaling under Wine, checked page by
// page: each control inside its page and the window, no two controls on top
// of each other, every caption fitting its control, fonts and pictures at
// the scale. Once as the window opens on the screen's DPI (tools/
// dpi-screens.sh sets the prefix's LogPixels), and once for each scale as
// the window is told it moved to a monitor of that DPI (WM_DPICHANGED, as
// the system sends it). Screenshots go to <build>/test-artifacts/.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/main_window_texts.h"
#include "runtime/win_text.h"
#include "tests/app/fixed_environment.h"
#include "tests/widgets/gui_test_support.h"
#include "widgets/application.h"
#include "widgets/dpi.h"

namespace kwz::app {
namespace {

const bool kUnmanagedWindows = kwz::testing::PreferUnmanagedWindows();

using window_test::NoCertificates;

using kwz::testing::ScreenRect;

std::string Describe(HWND hwnd) {
  wchar_t name[64] = {};
  GetClassNameW(hwnd, name, 64);
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
  return WideToUtf8(name) + " \"" + WideToUtf8(text) + "\"";
}

bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right && inner.bottom <= outer.bottom;
}

std::vector<HWND> VisibleChildren(HWND parent) {
  std::vector<HWND> children;
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (IsWindowVisible(child)) children.push_back(child);
  }
  return children;
}

// The width the control's caption takes in its own font, without the
// accelerator's ampersand.
int CaptionWidth(HWND control) {
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
  HDC dc = GetDC(control);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
  RECT measure{0, 0, 0, 0};
  DrawTextW(dc, text.c_str(), -1, &measure, DT_CALCRECT | DT_SINGLELINE);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return measure.right;
}

// The height the control's caption takes wrapped to width.
int CaptionHeight(HWND control, int width) {
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
  HDC dc = GetDC(control);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
  RECT measure{0, 0, width, 0};
  DrawTextW(dc, text.c_str(), -1, &measure, DT_CALCRECT | DT_WORDBREAK);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return measure.bottom;
}

int FontHeight(HWND control) {
  LOGFONTW font{};
  GetObjectW(reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)), sizeof font, &font);
  return font.lfHeight < 0 ? -font.lfHeight : font.lfHeight;
}

// Checks the window laid out at dpi, page by page; the screenshot of the
// signing page goes to <build>/test-artifacts/<name>.png.
void CheckPages(MainWindow& w, int dpi, const std::string& name) {
  const auto S = [dpi](int design) { return widgets::ScaleToDpi(design, dpi); };
  EXPECT_EQ(w.ClientWidth(), S(608));
  EXPECT_EQ(w.ClientHeight(), S(443));
  EXPECT_EQ(FontHeight(w.eCIF->hwnd()), S(13));
  EXPECT_EQ(FontHeight(w.btFirmar->hwnd()), S(11));
  int pictureWidth = 0, pictureHeight = 0;
  ImageList_GetIconSize(TabCtrl_GetImageList(w.pcUso->hwnd()), &pictureWidth, &pictureHeight);
  EXPECT_EQ(pictureWidth, 22 * widgets::PictureScaleForDpi(dpi) / 100);
  EXPECT_EQ(w.iLogo->image().width, 300 * widgets::PictureScaleForDpi(dpi) / 100);
  EXPECT_EQ(w.imLogoZentrava->image().height, 56 * widgets::PictureScaleForDpi(dpi) / 100);
  for (const widgets::Picture* logo : {w.iLogo, w.imLogoZentrava}) {  // whole in its place
    EXPECT_LE(logo->image().width, logo->ClientWidth());
    EXPECT_LE(logo->image().height, logo->ClientHeight());
  }

  RECT client{};
  GetClientRect(w.hwnd(), &client);
  MapWindowPoints(w.hwnd(), HWND_DESKTOP, reinterpret_cast<POINT*>(&client), 2);
  const char* names[] = {"logo", "signing", "verification", "configuration"};
  for (int page = 0; page < 4; ++page) {
    SCOPED_TRACE(names[page]);
    w.pcUso->SetActivePageIndex(page);
    kwz::testing::PumpMessages(30);
    HWND panel = w.pcUso->Page(page).hwnd();
    const RECT area = ScreenRect(panel);
    EXPECT_TRUE(Inside(area, client));
    const std::vector<HWND> controls = VisibleChildren(panel);
    for (size_t i = 0; i < controls.size(); ++i) {
      SCOPED_TRACE(Describe(controls[i]));
      const RECT r = ScreenRect(controls[i]);
      EXPECT_TRUE(Inside(r, area));
      for (size_t j = i + 1; j < controls.size(); ++j) {
        RECT both{};
        const RECT other = ScreenRect(controls[j]);
        EXPECT_FALSE(IntersectRect(&both, &r, &other)) << "over " << Describe(controls[j]);
      }
    }
    // Captions that must show whole: labels, group headers, header bands,
    // buttons (their picture beside the text), radio items.
    for (HWND control : controls) {
      std::vector<HWND> captioned{control};
      for (HWND inner : VisibleChildren(control)) captioned.push_back(inner);
      for (HWND c : captioned) {
        wchar_t name[32] = {};
        GetClassNameW(c, name, 32);
        if (lstrcmpiW(name, L"Edit") == 0 || lstrcmpiW(name, L"ComboBox") == 0 || GetWindowTextLengthW(c) == 0) continue;
        SCOPED_TRACE(Describe(c));
        RECT box{};
        GetClientRect(c, &box);
        int room = box.right;
        if (lstrcmpiW(name, L"Button") == 0) {
          const LONG type = GetWindowLongW(c, GWL_STYLE) & BS_TYPEMASK;
          room -= type == BS_AUTORADIOBUTTON ? S(16) : S(8);
          int picture = 0;
          BUTTON_IMAGELIST list{};
          if (type != BS_AUTORADIOBUTTON && SendMessageW(c, BCM_GETIMAGELIST, 0, reinterpret_cast<LPARAM>(&list)) &&
              list.himl) {
            int x = 0, y = 0;
            ImageList_GetIconSize(list.himl, &x, &y);
            picture = x + list.margin.left + list.margin.right;
          }
          if (GetWindowLongW(c, GWL_STYLE) & BS_MULTILINE) {
            // Wraps between its picture and as much room on the right.
            EXPECT_LE(CaptionHeight(c, box.right - 2 * picture), box.bottom - S(4));
            continue;
          }
          room -= picture;
        }
        EXPECT_LE(CaptionWidth(c), room);
      }
    }
  }
  w.pcUso->SetActivePageIndex(1);
  kwz::testing::PumpMessages(50);
  kwz::testing::SaveScreenshot(w.hwnd(), name);
}

class MainWindowDpiTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    widgets::SetApplicationTitle(texts::kApplicationTitle);
    widgets::SetErrorHandler([this](const std::exception& e) { errors_.push_back(e.what()); });
  }
  void TearDown() override {
    window_.reset();
    widgets::SetErrorHandler({});
  }

  MainWindow& Open() {
    MainWindowServices services;
    services.openCertificateStorage = [] { return std::make_unique<NoCertificates>(); };
    window_test::UseFixedEnvironment(services);
    services.shellOpen = [](const std::string&) { return intptr_t{42}; };
    window_ = std::make_unique<MainWindow>(std::move(services));
    window_->Create();
    window_->ShowFirstTime();
    kwz::testing::PumpMessages(100);
    return *window_;
  }

  // What the system does when the window goes to a monitor of another DPI:
  // the message with the new DPI and a frame of the scaled size.
  void MoveToDpi(MainWindow& w, int dpi) {
    RECT frame{0, 0, widgets::ScaleToDpi(608, dpi), widgets::ScaleToDpi(443, dpi)};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongW(w.hwnd(), GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongW(w.hwnd(), GWL_EXSTYLE)));
    OffsetRect(&frame, 20 - frame.left, 10 - frame.top);
    SendMessageW(w.hwnd(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&frame));
    kwz::testing::PumpMessages(100);
  }

  std::unique_ptr<MainWindow> window_;
  std::vector<std::string> errors_;
};

TEST_P(MainWindowDpiTest, EveryPageFitsAtTheScale) {
  const int dpi = GetParam();
  MainWindow& w = Open();
  MoveToDpi(w, dpi);
  CheckPages(w, dpi, "signing-moved-to-dpi-" + std::to_string(dpi));

  // The glow's ring grows with the scale: around the focused field by the
  // ring on the left and top, by the ring and a pixel on the right and
  // bottom.
  SetForegroundWindow(w.hwnd());
  SetFocus(w.eCIF->hwnd());
  kwz::testing::PumpMessages(50);
  HWND glow = w.PFocusHelper1->FocusWindow().hwnd();
  ASSERT_TRUE(IsWindowVisible(glow));
  const int ring = widgets::ScaleToDpi(4, dpi);
  const RECT field = ScreenRect(w.eCIF->hwnd());
  const RECT expected{field.left - ring, field.top - ring, field.right + ring + 1, field.bottom + ring + 1};
  const RECT shown = ScreenRect(glow);
  EXPECT_TRUE(EqualRect(&shown, &expected));
  EXPECT_TRUE(errors_.empty());
}

// The window as it opens on the screen's own DPI (the prefix's LogPixels
// under Wine: tools/run-dpi-screens.sh runs this at 120, 144 and 192).
TEST_F(MainWindowDpiTest, OpensLaidOutForTheScreensDpi) {
  MainWindow& w = Open();
  const int dpi = widgets::DpiOf(w.hwnd());
  CheckPages(w, dpi, "signing-dpi-" + std::to_string(dpi));
  EXPECT_TRUE(errors_.empty());
}

INSTANTIATE_TEST_SUITE_P(Scales, MainWindowDpiTest, ::testing::Values(96, 120, 144, 192));

}  // namespace
}  // namespace kwz::app
