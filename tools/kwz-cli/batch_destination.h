#pragma once
// Where a batch writes the output for one file: by the window's rule
// (X -> X.kwz and R.fp3 -> R.fp3kwz when signing, and back when verifying),
// beside the file or in a folder given. Portable; nothing is looked up on
// disk.

#include <string>
#include <string_view>

#include "tools/kwz-cli/batch_options.h"

namespace kwz::cli {

// `file` and `folder` may use "/" or "\" between folders; the result uses
// "\". An empty `folder` puts the destination beside the file.
std::string BatchDestination(BatchOperation operation, std::string_view file, std::string_view folder);

}  // namespace kwz::cli
