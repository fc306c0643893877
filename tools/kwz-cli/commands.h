#pragma once
// The commands of kwz-cli: firmar, verificar, registrar, desregistrar, --help.

#include <string>
#include <vector>

namespace kwz::cli {

inline constexpr int kExitSuccess = 0;      // signed, verified, (un)registered
inline constexpr int kExitFailure = 1;      // the component answered a failure, or the call failed
inline constexpr int kExitUnavailable = 2;  // usage error; the component or its library is not available

// Runs the command in `args` (the program's name excluded), printing its
// outcome, and returns the exit code. The calling thread must have
// initialised COM.
int RunCommand(const std::vector<std::string>& args);

}  // namespace kwz::cli
