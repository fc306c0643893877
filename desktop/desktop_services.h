#pragma once
// What the configuration page takes from the system for its desktop
// integration; the program uses the real ones, tests put in their own or
// watch the real ones.

#include <functional>
#include <memory>
#include <string>

#include "desktop/classes_registry.h"

namespace kwz::desktop {

struct DesktopServices {
  // The keys of the file-type association and the shell's notice.
  std::shared_ptr<ClassesRegistry> registry;
  // The folders of the program's shortcuts; empty when undetermined.
  std::function<std::wstring()> sendToFolder;
  std::function<std::wstring()> desktopFolder;

  static DesktopServices ForThisProcess();
};

}  // namespace kwz::desktop
