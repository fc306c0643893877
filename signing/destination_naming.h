#pragma once
// The names proposed for the file an operation will write: the signed
// document on the signing page, the extracted document on the verification
// page. Extensions are compared exactly, case included.

#include <string>
#include <string_view>

namespace kwz::signing {

// Where the proposal goes: beside the source (0) or in the user's temporary
// folder (1). Any option other than 0 counts as the temporary folder.
enum class DestinationOption { kBesideSource = 0, kTemporaryFolder = 1 };
DestinationOption DestinationOptionFromIndex(int index);

// Signing: "R.fp3" becomes "R.fp3kwz", any other "X" becomes "X.kwz".
// tempDir ends with a backslash (or is empty, which leaves a bare name).
std::string ProposeSignedFileName(std::string_view source, DestinationOption option, std::string_view tempDir);

// Verification: "R.fp3kwz" becomes "R.fp3", any other name loses its last
// extension (and stays as it is when it has none).
std::string ProposeExtractedFileName(std::string_view source, DestinationOption option, std::string_view tempDir);

}  // namespace kwz::signing
