/*
 * Builds proposed output names from a source path. Base picks either the whole source or its file
 * name under tempDir. The extension of the source, not of the base, chooses between the report
 * rule and the general one.
 */
#include "signing/destination_naming.h"

#include "widgets/path_text.h"

namespace kwz::signing {

using widgets::ChangeFileExt;
using widgets::ExtractFileExt;
using widgets::ExtractFileName;

namespace {

constexpr std::string_view kReportExt = ".fp3";
constexpr std::string_view kSignedReportExt = ".fp3kwz";
constexpr std::string_view kSignedExt = ".kwz";

// The name the rule works on: the whole source, or its file-name part placed
// in the temporary folder.
std::string Base(std::string_view source, DestinationOption option, std::string_view tempDir) {
  // Beside the source, the full source path is kept, folder included.
  if (option == DestinationOption::kBesideSource) return std::string(source);
  // tempDir is concatenated as it is, so it must already end with its separator.
  return std::string(tempDir) + ExtractFileName(source);
}

}  // namespace

DestinationOption DestinationOptionFromIndex(int index) {
  // Every index but 0, negative ones included, means the temporary folder.
  return index == 0 ? DestinationOption::kBesideSource : DestinationOption::kTemporaryFolder;
}

std::string ProposeSignedFileName(std::string_view source, DestinationOption option, std::string_view tempDir) {
  const std::string base = Base(source, option, tempDir);
  // For example, "C:\d\R.fp3" with temp "T\" gives "T\R.fp3kwz", while "C:\d\a.pdf" beside the
  // source gives "C:\d\a.pdf.kwz".
  if (ExtractFileExt(source) == kReportExt) return ChangeFileExt(base, kSignedReportExt);
  return base + std::string(kSignedExt);
}

std::string ProposeExtractedFileName(std::string_view source, DestinationOption option, std::string_view tempDir) {
  const std::string base = Base(source, option, tempDir);
  if (ExtractFileExt(source) == kSignedReportExt) return ChangeFileExt(base, kReportExt);
  // An empty extension removes the last one, so "a.pdf.kwz" becomes "a.pdf".
  return ChangeFileExt(base, "");
}

}  // namespace kwz::signing
