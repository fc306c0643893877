/*
 * Windows-free helpers for the file field: the refused-character check, its error text and the
 * filter conversion.
 */
#include "widgets/file_name_rules.h"

namespace kwz::widgets {

bool HasRefusedFileNameChar(std::string_view name) { return name.find_first_of("/<>\"?*|") != std::string_view::npos; }

std::string InvalidFileNameMessage(std::string_view name) { return "Invalid file name - " + std::string(name); }

std::string DialogFilter(std::string_view filter) {
  std::string out(filter);
  for (char& c : out) {
    if (c == '|') c = '\0';
  }
  // One zero ends the last pattern and the other ends the list, so "Text|*.txt" becomes "Text",
  // "*.txt", then an empty part.
  out += '\0';
  out += '\0';
  return out;
}

}  // namespace kwz::widgets
