#pragma once
// A late-bound automation object: created from its ProgID, its methods looked
// up by name and called with text arguments. The calling thread must have
// initialised COM. Texts are UTF-8.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/scoped_win.h"
#include "signing/user_class_registration.h"

namespace kwz::signing {

class AutomationObject {
 public:
  // Creates a fresh object of the class registered under `progId`, in-process
  // or as a local server. Throws EComponentCreateError.
  static AutomationObject Create(std::string_view progId);

  // Wraps an object created elsewhere; takes over the reference.
  explicit AutomationObject(ComPtr<IDispatch> dispatch) noexcept;

  // Runs `method` with `arguments` as positional VT_BSTR values, the first
  // element being the method's first parameter, and returns the result as
  // text (an empty result gives an empty text). Throws EComponentCallError
  // when the name is unknown, the object rejects the call or raises an error,
  // or the result is Null or not text.
  std::string Call(std::string_view method, const std::vector<std::string_view>& arguments);

  // The object's QueryInterface: another interface of the same object.
  HRESULT Query(REFIID iid, void** object) const noexcept;

 private:
  // Declared first, so let go of after the object: the library the object
  // came from when it was created from the user's own registration.
  std::unique_ptr<UserClassServer> server_;
  ComPtr<IDispatch> dispatch_;
};

}  // namespace kwz::signing
