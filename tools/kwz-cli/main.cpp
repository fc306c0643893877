// kwz-cli.exe: the command line of Kwz for batch use.

#include <windows.h>

#include <string>

#include "runtime/program_arguments.h"
#include "runtime/scoped_win.h"
#include "runtime/win_paths.h"
#include "tools/kwz-cli/commands.h"
#include "tools/kwz-cli/console_text.h"

int main(int argc, char** argv) {
  // As in the window: never from the current folder or the PATH.
  kwz::RestrictLibrarySearch();
  try {
    const kwz::ScopedComInit com;
    if (!com.succeeded()) {
      kwz::cli::PrintError("Error: no se ha podido inicializar COM\r\n");
      return kwz::cli::kExitUnavailable;
    }
    return kwz::cli::RunCommand(kwz::ProgramArguments(argc, argv));
  } catch (const std::exception& e) {
    kwz::cli::PrintError(std::string("Error: ") + e.what() + "\r\n");
    return kwz::cli::kExitFailure;
  }
}
