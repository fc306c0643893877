#pragma once
// The commands of kwz-cli: firmar, verificar (one file or a batch),
// registrar, desregistrar, --help.

#include <string>
#include <vector>

namespace kwz::cli {

inline constexpr int kExitSuccess = 0;      // signed, verified (every file of a batch), (un)registered
inline constexpr int kExitFailure = 1;      // the component answered a failure (for any file), or a call failed
inline constexpr int kExitUnavailable = 2;  // usage error; the component, its library, the batch's folder or list
                                            // is not available

// Runs the command in `args` (the program's name excluded), printing its
// outcome, and returns the exit code. The calling thread must have
// initialised COM.
int RunCommand(const std::vector<std::string>& args);

// The lines that say the component could not be created, and why.
std::string ComponentUnavailableText(const std::string& reason);

}  // namespace kwz::cli
