/*
 * Decides whether a file name is of a type Windows runs. FileTypeOf reduces the name to its
 * lower-case extension, and a binary search checks it against a sorted constant table.
 */
#include "signing/runnable_file_types.h"

#include <algorithm>
#include <iterator>

namespace kwz::signing {
namespace {

// Sorted, for binary search.
constexpr std::string_view kRunnableTypes[] = {
    ".ade", ".adp", ".application", ".appref-ms", ".appx", ".appxbundle", ".bas",
    ".bat", ".chm", ".cmd", ".com", ".cpl", ".diagcab", ".exe",
    ".gadget", ".hlp", ".hta", ".inf", ".ins", ".isp", ".jar",
    ".js", ".jse", ".lnk", ".mad", ".maf", ".mam", ".mda",
    ".mdb", ".mde", ".msc", ".msh", ".msh1", ".msh1xml", ".msh2",
    ".msh2xml", ".mshxml", ".msi", ".msix", ".msixbundle", ".msp", ".mst",
    ".pif", ".ps1", ".ps1xml", ".ps2", ".ps2xml", ".psc1", ".psc2",
    ".psd1", ".psm1", ".reg", ".scf", ".scr", ".sct", ".settingcontent-ms",
    ".shb", ".shs", ".url", ".vb", ".vbe", ".vbs", ".website",
    ".ws", ".wsc", ".wsf", ".wsh", ".xbap", ".xll", ".xnk",
};

// A compile-time check of strictly ascending order, which binary_search needs and which also rules
// out duplicates; an entry out of place fails the build.
constexpr bool IsSorted() {
  for (size_t i = 1; i < std::size(kRunnableTypes); ++i) {
    if (!(kRunnableTypes[i - 1] < kRunnableTypes[i])) return false;
  }
  return true;
}
static_assert(IsSorted());

}  // namespace

std::string FileTypeOf(std::string_view fileName) {
  size_t end = fileName.size();
  while (end > 0 && (fileName[end - 1] == '.' || fileName[end - 1] == ' ')) --end;
  const std::string_view name = fileName.substr(0, end);
  const size_t dot = name.find_last_of('.');
  // A name without a dot has no type.
  if (dot == std::string_view::npos) return {};
  const size_t delimiter = name.find_last_of("\\/:");
  // A dot before the last separator belongs to a folder, so "C:\d.x\file" has no type.
  if (delimiter != std::string_view::npos && delimiter > dot) return {};
  std::string type(name.substr(dot));
  for (char& c : type) {
    // Only ASCII letters are lowered; every other byte stays as it is.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return type;
}

bool IsRunnableFileType(std::string_view fileName) {
  const std::string type = FileTypeOf(fileName);
  // An empty type never matches; the string_view is compared against the table with string_view
  // ordering.
  return !type.empty() && std::binary_search(std::begin(kRunnableTypes), std::end(kRunnableTypes), std::string_view(type));
}

}  // namespace kwz::signing
