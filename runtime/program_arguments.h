#pragma once
// The arguments a program was started with, in UTF-8.

#include <string>
#include <vector>

namespace kwz {

// The arguments after the program's name. On Windows they are read from the
// wide command line, so that any name Windows accepts arrives whole whatever
// the ANSI code page; elsewhere argv already holds UTF-8.
std::vector<std::string> ProgramArguments(int argc, char** argv);

}  // namespace kwz
