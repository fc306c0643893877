#pragma once
// A batch of kwz-cli: every file signed or verified through one component
// object, in the order named (the command line's names, then the list's),
// each reported on its own line of standard output, the batch going on
// whatever happens to one file. The calling thread must have initialised
// COM.

#include "tools/kwz-cli/batch_options.h"

namespace kwz::cli {

// Runs the batch and returns the exit code: 0 when every file succeeded, 1
// when any failed, 2 when the batch could not start (the folder of --dir
// or the list missing, the component not available, --nif with a component
// that cannot check it).
int RunBatch(const BatchOptions& options);

}  // namespace kwz::cli
