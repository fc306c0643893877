/*
 * Keeps each top-level window's layout DPI as a window property. DpiOf reads that property first,
 * then falls back to the system's per-window DPI and then to the screen's.
 */
#include "widgets/dpi.h"

namespace kwz::widgets {

namespace {

constexpr wchar_t kLayoutDpiProperty[] = L"kwz.dpi";

}  // namespace

void SetLayoutDpi(HWND topLevel, int dpi) {
  // The DPI is stored in the property's handle value itself, so nothing is allocated and
  // RemovePropW leaves nothing to free.
  SetPropW(topLevel, kLayoutDpiProperty, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(dpi)));
}

void ClearLayoutDpi(HWND topLevel) { RemovePropW(topLevel, kLayoutDpiProperty); }

int DpiOf(HWND hwnd) {
  // Any control resolves to its top-level window, where SetLayoutDpi put the property; a missing
  // property reads as 0 and is passed over.
  if (HWND root = hwnd ? GetAncestor(hwnd, GA_ROOT) : nullptr) {
    if (const auto dpi = reinterpret_cast<INT_PTR>(GetPropW(root, kLayoutDpiProperty)); dpi > 0) return static_cast<int>(dpi);
  }
  // GetDpiForWindow exists from Windows 10 (1607) on; before, the screen's
  // DPI is the only one.
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  // Looked up once, by name, so the program still runs where the function is absent.
  static const auto getDpiForWindow = reinterpret_cast<GetDpiForWindowFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  if (getDpiForWindow && hwnd) {
    if (const UINT dpi = getDpiForWindow(hwnd)) return static_cast<int>(dpi);
  }
  HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : kDesignDpi;
  if (screen) ReleaseDC(nullptr, screen);
  // A failed screen query gives 96.
  return dpi > 0 ? dpi : kDesignDpi;
}

}  // namespace kwz::widgets
