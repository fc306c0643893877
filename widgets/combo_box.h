#pragma once
// A drop-down list from which the user can only pick (no typing).

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "widgets/window.h"

namespace kwz::widgets {

class ComboBox : public Window {
 public:
  explicit ComboBox(Window& parent);
  void AddItem(std::string_view text);
  // Appends the texts in order, as AddItem one by one would, in one batch:
  // straight into the control's list part, past the thread's message hooks,
  // with redrawing held off until the last. A sent message costs far more
  // than the list's own work (0.15-0.25 ms each under Wine with a hook on the
  // thread), which a list of a thousand entries would pay a thousand times.
  void AddItems(std::span<const std::string> texts);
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
