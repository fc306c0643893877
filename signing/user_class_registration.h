#pragma once
// The current user's own registration of an in-process class, read directly.
//
// Windows merges the user's classes (HKCU\Software\Classes) into the classes
// every program sees, so COM finds a class registered per user. Some COM
// runtimes read the machine-wide classes only; on them a class registered for
// the user alone is created from its user registration here: the ProgID's
// CLSID, the library its InprocServer32 names by full path, and that library's
// class object. A relative library name is refused, as the library search
// would then decide what runs.

#include <windows.h>

#include <string>
#include <utility>

#include "runtime/scoped_win.h"

namespace kwz::signing {

// The library objects were created from. Let go of after those objects: it is
// unloaded when the library says none of its objects or locks is left (as COM
// does with the libraries it loaded), and otherwise stays loaded.
class UserClassServer {
 public:
  UserClassServer() noexcept = default;
  explicit UserClassServer(ScopedLibrary library) noexcept : library_(std::move(library)) {}
  UserClassServer(UserClassServer&&) noexcept = default;
  UserClassServer& operator=(UserClassServer&&) = delete;
  ~UserClassServer();

 private:
  ScopedLibrary library_;
};

// Creates an object of the class `progId` names in the user's classes and
// asks it for `iid`; `library` then holds the library it came from. Returns
// REGDB_E_CLASSNOTREG when the user has no such registration, or the failure
// of loading or creating.
HRESULT CreateFromUserClasses(const std::wstring& progId, REFIID iid, void** object, ScopedLibrary& library);

}  // namespace kwz::signing
