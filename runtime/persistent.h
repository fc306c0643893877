#pragma once
// TPersistent: the root of objects that can be copied into one another with
// Assign / AssignTo, and TComponent, an object that may have an owner.
// A class that supports a copy overrides Assign (and AssignTo when it knows
// how to fill a destination of another class); the defaults refuse with
// EConvertError "Can not assign <source> to <destination>".

#include <string>

#include "runtime/exception.h"

namespace kwz {

class TPersistent {
 public:
  TPersistent() = default;
  TPersistent(const TPersistent&) = delete;
  TPersistent& operator=(const TPersistent&) = delete;
  virtual ~TPersistent() = default;

  virtual const char* ClassName() const noexcept { return "TPersistent"; }

  // Makes this object a copy of source. The default lets source fill this
  // object (source->AssignTo(this)), and refuses a missing source.
  virtual void Assign(const TPersistent* source) {
    if (source == nullptr) AssignError(nullptr);
    source->AssignTo(this);
  }

  // Fills destination from this object. The default refuses.
  virtual void AssignTo(TPersistent* destination) const {
    if (destination == nullptr) {
      RaiseAssignError(ClassName(), "nil");
    }
    destination->AssignError(this);
  }

 protected:
  // Raises EConvertError naming source (or "nil") and this object's class.
  [[noreturn]] void AssignError(const TPersistent* source) const {
    RaiseAssignError(source != nullptr ? source->ClassName() : "nil", ClassName());
  }

  [[noreturn]] static void RaiseAssignError(const char* sourceName, const char* destinationName) {
    std::string message = "Can not assign ";
    message += sourceName;
    message += " to ";
    message += destinationName;
    throw EConvertError(message);
  }
};

// An object that may belong to another component. The owner is borrowed:
// whoever creates a component decides who frees it.
class TComponent : public TPersistent {
 public:
  explicit TComponent(TComponent* owner = nullptr) : owner_(owner) {}

  const char* ClassName() const noexcept override { return "TComponent"; }
  TComponent* Owner() const noexcept { return owner_; }

 private:
  TComponent* owner_;
};

}  // namespace kwz
