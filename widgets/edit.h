#pragma once
// A one-line text field.

#include <functional>
#include <string>
#include <string_view>

#include "widgets/window.h"

namespace kwz::widgets {

struct EditArgs {
  bool upperCase = false;  // holds and shows every letter in upper case
};

class Edit : public Window {
 public:
  Edit(Window& parent, const EditArgs& args = {});
  // Sets the text; setting the text it already holds changes nothing and
  // fires no onChange.
  void SetText(std::string_view text);

  // Fired on every change of the text, typed or set.
  std::function<void()> onChange;
  // Called for each typed character; setting it to 0 drops it.
  std::function<void(char32_t& key)> onKeyPress;

 protected:
  void OnCommand(WORD code) override;
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;
};

}  // namespace kwz::widgets
