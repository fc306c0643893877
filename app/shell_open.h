#pragma once
// Opening a document or an address with the application the system
// associates with it.

#include <cstdint>
#include <string>

namespace kwz::app {

// Hands target (a file name, a web or "mailto:" address) to the shell's
// "open" action and returns its answer: 32 or less is a failure. The shell
// reaches no file whose full name is longer than the classic limit, so such
// a document goes with its folder in the system's short form; the file name
// itself, and with it the type the shell opens it by, stays as it is.
// An existing file is opened through the system's attachment services
// where there are any, so that the user's policy for files that came from
// elsewhere (the document's zone mark) applies; their refusal answers 5.
intptr_t ShellOpen(const std::string& target);

}  // namespace kwz::app
