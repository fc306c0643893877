// kwz-cli.exe: the command line of Kwz for batch use.

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "runtime/scoped_win.h"
#include "runtime/win_text.h"
#include "tools/kwz-cli/commands.h"
#include "tools/kwz-cli/console_text.h"

namespace {

// The arguments as the user typed them, accents included, whatever the ANSI
// code page; the program's name is left out.
std::vector<std::string> Arguments() {
  int count = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
  const kwz::ScopedLocalMem owner(argv);
  std::vector<std::string> args;
  for (int i = 1; argv && i < count; ++i) args.push_back(kwz::WideToUtf8(argv[i]));
  return args;
}

}  // namespace

int main() {
  try {
    const kwz::ScopedComInit com;
    if (!com.succeeded()) {
      kwz::cli::PrintError("Error: no se ha podido inicializar COM\r\n");
      return kwz::cli::kExitUnavailable;
    }
    return kwz::cli::RunCommand(Arguments());
  } catch (const std::exception& e) {
    kwz::cli::PrintError(std::string("Error: ") + e.what() + "\r\n");
    return kwz::cli::kExitFailure;
  }
}
