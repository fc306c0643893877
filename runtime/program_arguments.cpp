/*
 * Gives the arguments after the program's name in UTF-8: on Windows by splitting the wide command
 * line and converting each piece, elsewhere by copying argv as it stands.
 */
#include "runtime/program_arguments.h"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>

#include "runtime/scoped_win.h"
#include "runtime/win_text.h"
#endif

namespace kwz {

#ifdef _WIN32
std::vector<std::string> ProgramArguments(int /*argc*/, char** /*argv*/) {
  int count = 0;
  const ScopedLocalMem owner(CommandLineToArgvW(GetCommandLineW(), &count));
  const auto* argv = static_cast<wchar_t* const*>(owner.get());
  std::vector<std::string> arguments;
  // Starts at 1 to skip the program's name; when the split fails, argv is null and the list stays
  // empty.
  for (int i = 1; argv && i < count; ++i) arguments.push_back(WideToUtf8(argv[i]));
  return arguments;
}
#else
std::vector<std::string> ProgramArguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}
#endif

}  // namespace kwz
