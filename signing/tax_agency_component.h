#pragma once
// The seam between the signing and verifying handlers and the tax agency's
// automation object. The handlers create one object per operation through a
// factory, make one call and drop it; tests substitute fakes for both.
// The factory and the object may be used on a thread other than the
// window's, one thread per object. All texts are UTF-8.

#include <memory>
#include <string_view>

#include "signing/component_result.h"

namespace kwz::signing {

inline constexpr std::string_view kProgId = "AEATFACT.AeatFactCtl";
inline constexpr std::string_view kLibraryFileName = "aeatfact.dll";

struct ProgressWatch;  // signing/progress_watch.h, Windows only

// One object of the component; lives for one operation.
class TaxAgencyComponent {
 public:
  virtual ~TaxAgencyComponent() = default;

  // FIRMA: signs `source` with the user's certificate that the component finds
  // by `cifNif`, and writes the signed document to `destination`.
  // Throws EComponentCallError when the call itself fails.
  virtual ComponentResult Firma(std::string_view source, std::string_view cifNif, std::string_view destination) = 0;

  // VERIFICA: verifies `signedFile` and writes the document it contains to
  // `destination`. Throws EComponentCallError when the call itself fails.
  virtual ComponentResult Verifica(std::string_view signedFile, std::string_view destination) = 0;

  // Asks the object to post the progress of its next call as `watch` says
  // and to stop when the watch's flag is set. False when the object cannot
  // (the default): the call then runs to its end without progress.
  virtual bool WatchProgress(const ProgressWatch& watch) {
    static_cast<void>(watch);
    return false;
  }

  // Has the object's next FIRMA ask the time-stamping authority at `url`
  // for a token over the signature (empty: none). False when the object
  // cannot (the default, for any address but an empty one).
  virtual bool SetTimeStampAuthority(std::string_view url) { return url.empty(); }
};

class TaxAgencyComponentFactory {
 public:
  virtual ~TaxAgencyComponentFactory() = default;

  // A fresh object. Throws EComponentCreateError when it cannot be created.
  virtual std::unique_ptr<TaxAgencyComponent> Create() = 0;
};

}  // namespace kwz::signing
