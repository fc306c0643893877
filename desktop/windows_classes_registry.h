#pragma once
// The association's keys in the system's registry: HKEY_CLASSES_ROOT, or
// HKEY_CURRENT_USER\Software\Classes for the user's own classes. Values are
// REG_SZ in UTF-16 (wide functions throughout), so a program path in any
// script survives. The shell is told through SHChangeNotify.

#include <string>

#include "desktop/classes_registry.h"

namespace kwz::desktop {

class WindowsClassesRegistry : public ClassesRegistry {
 public:
  OpenedKey CreateKey(ClassesView view, const std::string& path) override;
  bool DeleteTree(ClassesView view, const std::string& path) noexcept override;
  void NotifyAssociationsChanged() override;
};

}  // namespace kwz::desktop
