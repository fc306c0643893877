/*
 * Routes by extension alone, upper-casing only ASCII letters so the comparison ignores case
 * without locale rules.
 */
#include "app/file_routing.h"

#include <string>

#include "widgets/path_text.h"

namespace kwz::app {

Page PageForIncomingFile(std::string_view fileName) {
  std::string ext = widgets::ExtractFileExt(fileName);
  for (char& c : ext) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return ext == ".KWZ" || ext == ".FP3KWZ" ? Page::kVerification : Page::kSigning;
}

}  // namespace kwz::app
