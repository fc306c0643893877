/*
 * Splits a command line into words and picks out the file the program was asked to open, whether
 * the module path at its start is quoted or not.
 */
#include "app/command_line.h"

namespace kwz::app {
namespace {

// Spaces and control characters separate words; bytes above 127 do not.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// The argument words of the line when its program name is the module path
// written without quotes; nothing when the line does not begin that way.
std::optional<std::vector<std::string>> ArgumentsAfterUnquotedPath(std::string_view line, std::string_view path) {
  if (path.empty() || line.substr(0, path.size()) != path) return std::nullopt;
  const std::string_view rest = line.substr(path.size());
  // The path must end at a blank or at the line's end, so a longer name that only begins with the
  // path is not taken for it.
  if (!rest.empty() && !IsBlank(rest.front())) return std::nullopt;
  return SplitCommandLine(rest);
}

std::string RemoveAll(std::string_view text, const std::string& what) {
  std::string result;
  size_t from = 0;
  for (size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, from)) {
    result.append(text.substr(from, at - from));
    from = at + what.size();
  }
  result.append(text.substr(from));
  return result;
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (true) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i >= line.size()) break;
    std::string word;
    bool quoted = false;
    // A quote switches grouping without ending the word: ab"c d"e gives the single word abc de.
    for (; i < line.size() && (quoted || !IsBlank(line[i])); ++i) {
      if (line[i] == '"') {
        quoted = !quoted;
      } else {
        word += line[i];
      }
    }
    words.push_back(std::move(word));
  }
  return words;
}

std::optional<std::string> FileNameFromCommandLine(std::string_view line, std::string_view modulePath) {
  std::vector<std::string> arguments;
  if (auto afterPath = ArgumentsAfterUnquotedPath(line, modulePath)) {
    arguments = std::move(*afterPath);
  } else {
    arguments = SplitCommandLine(line);
    if (!arguments.empty()) arguments.erase(arguments.begin());  // the program name
  }
  if (arguments.empty()) return std::nullopt;

  // Example: with path C:\P\kwz.exe and line C:\P\kwz.exe C:\my doc.xml, what remains is C:\my
  // doc.xml, kept whole despite its space.
  const std::string remaining = modulePath.empty() ? std::string(line) : RemoveAll(line, std::string(modulePath) + " ");
  if (!remaining.empty() && remaining.front() == '"') return arguments.front();
  return remaining;
}

}  // namespace kwz::app
