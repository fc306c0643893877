#pragma once
// The window's outer size is designed for a 26-pixel title bar and a
// 4-pixel sizing frame; on other systems it is corrected once at start so
// that the client area keeps its designed size.

namespace kwz::app {

struct SystemMetrics {
  int captionHeight = 0;  // SM_CYCAPTION
  int menuHeight = 0;     // SM_CYMENU
  int frameWidth = 0;     // SM_CXFRAME
};

struct WindowSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

// The corrected outer size of a window designed at `designed`.
WindowSize AdjustToSystemMetrics(WindowSize designed, const SystemMetrics& metrics, bool hasMenuBar);

}  // namespace kwz::app
