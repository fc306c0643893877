#include "widgets/path_text.h"

namespace kwz::widgets {
namespace {

// Index just past the last "\" or ":", 0 when there is none.
size_t NameStart(std::string_view name) {
  const size_t last = name.find_last_of("\\:");
  return last == std::string_view::npos ? 0 : last + 1;
}

// Index of the dot that starts the extension, npos when there is none.
size_t ExtensionStart(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot < NameStart(name)) return std::string_view::npos;
  return dot;
}

}  // namespace

std::string ExtractFileExt(std::string_view name) {
  const size_t dot = ExtensionStart(name);
  return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot));
}

std::string ExtractFileName(std::string_view name) { return std::string(name.substr(NameStart(name))); }

std::string ExtractFileDir(std::string_view name) {
  size_t end = NameStart(name);
  // "C:\file" keeps "C:\", "dir\file" gives "dir".
  if (end > 0 && name[end - 1] == '\\' && end > 1 && name[end - 2] != ':' && name[end - 2] != '\\') --end;
  return std::string(name.substr(0, end));
}

std::string ChangeFileExt(std::string_view name, std::string_view ext) {
  const size_t dot = ExtensionStart(name);
  std::string result(dot == std::string_view::npos ? name : name.substr(0, dot));
  result += ext;
  return result;
}

}  // namespace kwz::widgets
