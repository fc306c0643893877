/*
 * Asks the system for the temporary directory, growing the buffer while the answer does not fit,
 * and returns the plain form in UTF-8.
 */
#include "app/user_temp_dir.h"

#include <windows.h>

#include "runtime/win_paths.h"
#include "runtime/win_text.h"

namespace kwz::app {

std::string GetUserTempDir() {
  std::wstring path(MAX_PATH + 1, L'\0');
  for (int attempt = 0; attempt < 4; ++attempt) {
    const DWORD length = GetTempPathW(static_cast<DWORD>(path.size()), path.data());
    if (length == 0) return {};
    // A length below the buffer size is the path's own length, without terminator.
    if (length < path.size()) {
      path.resize(length);
      return WideToUtf8(PlainPathForm(path));
    }
    path.assign(length + 1, L'\0');  // too small: the answer is the size needed
  }
  return {};
}

}  // namespace kwz::app
