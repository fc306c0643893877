#pragma once
// A drop-down list from which the user can only pick (no typing).

#include <functional>
#include <string>
#include <string_view>

#include "widgets/window.h"

namespace kwz::widgets {

class ComboBox : public Window {
 public:
  explicit ComboBox(Window& parent);
  void AddItem(std::string_view text);
  int Count() const;
  std::string ItemText(int index) const;
  // -1 when nothing is selected.
  int ItemIndex() const;
  // Selecting from the program fires no onChange.
  void SetItemIndex(int index);

  // Fired when the user picks an entry.
  std::function<void()> onChange;

 protected:
  void OnCommand(WORD code) override;
};

}  // namespace kwz::widgets
