/*
 * Grows a designed outer size by however much the system's caption, menu bar and frame exceed the
 * designed ones.
 */
#include "app/system_metrics.h"

namespace kwz::app {

WindowSize AdjustToSystemMetrics(WindowSize designed, const SystemMetrics& metrics, bool hasMenuBar) {
  const int frameExcess = 2 * (metrics.frameWidth - 4);
  const int dY = metrics.captionHeight + (hasMenuBar ? metrics.menuHeight : 0) + frameExcess;
  // Caption 26, frame 4, no menu: dY is 26, so the height stays.
  const int reference = hasMenuBar ? 46 : 26;
  return {designed.width + frameExcess, designed.height + (dY - reference)};
}

}  // namespace kwz::app
