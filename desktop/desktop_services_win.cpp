/*
 * Builds this process's services from the Windows registry and the shell's Send To and Desktop
 * folders.
 */
#include "desktop/desktop_services.h"

#include "desktop/shell_folders.h"
#include "desktop/windows_classes_registry.h"

namespace kwz::desktop {

DesktopServices DesktopServices::ForThisProcess() {
  return {std::make_shared<WindowsClassesRegistry>(), GetSendToFolder, GetDesktopFolder};
}

}  // namespace kwz::desktop
