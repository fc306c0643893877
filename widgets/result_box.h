#pragma once
// A multi-line text box whose background colour can be set; the program
// writes results into it line by line. It keeps its Enter key (a line break,
// or a line down when read-only) but not Tab or Escape: Tab and Shift+Tab
// move on to the next control, and Escape is the window's.

#include <string>
#include <string_view>
#include <vector>

#include "runtime/scoped_win.h"
#include "widgets/window.h"

namespace kwz::widgets {

struct ResultBoxArgs {
  COLORREF textColor = RGB(0, 0, 0);
  COLORREF background = RGB(255, 255, 255);
  bool readOnly = false;  // the program writes it; the user can read and copy
};

class ResultBox : public Window {
 public:
  ResultBox(Window& parent, const ResultBoxArgs& args);
  void SetLines(const std::vector<std::string>& lines);
  std::vector<std::string> Lines() const;
  // Adds a line at the end.
  void AppendLine(std::string_view line);
  // Adds lines at the end, with one change of the text.
  void AppendLines(const std::vector<std::string>& lines);
  void Clear();
  void SetBackground(COLORREF color);
  COLORREF Background() const { return background_; }
  // Paints at once, for a result box that must show before a long call.
  void Repaint();

 protected:
  HBRUSH OnCtlColor(HDC dc) override;
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  COLORREF textColor_;
  COLORREF background_;
  ScopedGdiObject brush_;
};

}  // namespace kwz::widgets
