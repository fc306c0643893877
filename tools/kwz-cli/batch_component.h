#pragma once
// The tax agency component as a batch uses it: one object for every file.
// Ours is called through IAeatFactBatch (the object keeps what the files
// share, checks the expected signer and tells the signers field by field);
// another maker's through FIRMA and VERIFICA, read as text. The calling
// thread must have initialised COM.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/scoped_win.h"
#include "signing/automation_object.h"
#include "taxagency/aeat_fact_batch.h"
#include "tools/kwz-cli/file_outcome.h"

namespace kwz::cli {

class BatchComponent {
 public:
  // Told of the bytes of the current file read so far, out of its size.
  using Progress = std::function<void(uint64_t done, uint64_t size)>;

  // Creates the object; with a `timeStampUrl`, its signatures get tokens
  // from that authority. Throws signing::EComponentCreateError, also when
  // the object cannot take an authority (another maker's).
  static BatchComponent Create(const std::string& timeStampUrl = {});
  // Uses an object created elsewhere.
  explicit BatchComponent(signing::AutomationObject object);

  // Whether the object offers IAeatFactBatch: only then can it check an
  // expected signer, tell the signers' fields and report progress.
  bool Batched() const noexcept { return static_cast<bool>(batch_); }

  // Signs or verifies; the outcome's code and message are the component's
  // answer split as the window splits it (a failed call: "99" and why). The
  // file and destination fields are left to the caller.
  FileOutcome Sign(const std::string& source, const std::string& cifNif, const std::string& destination,
                   const Progress& progress);
  FileOutcome Verify(const std::string& signedFile, const std::string& destination, const std::string& expectedNif,
                     const Progress& progress);

 private:
  // Through IAeatFactBatch with `batchCall` when the object has it, else
  // `method` of IDispatch with `arguments`.
  template <typename BatchCall>
  FileOutcome Call(const Progress& progress, BatchCall batchCall, std::string_view method,
                   const std::vector<std::string_view>& arguments);
  FileOutcome FromBatch(HRESULT hr, ScopedBstr answer);

  signing::AutomationObject object_;
  ComPtr<IAeatFactBatch> batch_;
};

}  // namespace kwz::cli
