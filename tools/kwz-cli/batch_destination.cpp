/*
 * Builds one batch file's output path. Both names get backslashes, and the folder gets a trailing
 * separator. Beside-source naming is used when no folder is given, temporary-folder naming with
 * the folder as prefix otherwise, and the signed or extracted name comes from the signing naming
 * rules.
 */
#include "tools/kwz-cli/batch_destination.h"

#include <algorithm>

#include "signing/destination_naming.h"

namespace kwz::cli {
namespace {

std::string WithBackslashes(std::string_view path) {
  std::string text(path);
  std::replace(text.begin(), text.end(), '/', '\\');
  return text;
}

}  // namespace

std::string BatchDestination(BatchOperation operation, std::string_view file, std::string_view folder) {
  const std::string source = WithBackslashes(file);
  // For example, "D:/out" becomes "D:\out\" once the separator is added, while "D:" and "D:\out\"
  // stay unchanged.
  std::string prefix = WithBackslashes(folder);
  // The naming rule puts the file's name right after its folder text.
  if (!prefix.empty() && prefix.back() != '\\' && prefix.back() != ':') prefix += '\\';
  const signing::DestinationOption option =
      folder.empty() ? signing::DestinationOption::kBesideSource : signing::DestinationOption::kTemporaryFolder;
  return operation == BatchOperation::kSign ? signing::ProposeSignedFileName(source, option, prefix)
                                            : signing::ProposeExtractedFileName(source, option, prefix);
}

}  // namespace kwz::cli
