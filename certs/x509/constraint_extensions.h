#pragma once
// Basic constraints (2.5.29.19, and the older 2.5.29.10) and name
// constraints (2.5.29.30).

#include <memory>
#include <vector>

#include "certs/x509/custom_extension.h"
#include "certs/x509/general_name.h"

namespace kwz::x509 {

// BasicConstraints ::= SEQUENCE { cA BOOLEAN DEFAULT FALSE,
//   pathLenConstraint INTEGER (0..MAX) OPTIONAL }
class TElBasicConstraintsExtension : public TElCustomExtension {
 public:
  const char* ClassName() const noexcept override { return "TElBasicConstraintsExtension"; }
  void Clear() override;

  bool CA = false;
  // The INTEGER's last (up to) four octets; -1 when absent.
  std::int32_t PathLenConstraint = -1;

 protected:
  bool Decode(const ParsedValue& value) override;
};

// GeneralSubtree ::= SEQUENCE { base GeneralName, minimum [0] BaseDistance
//   DEFAULT 0, maximum [1] BaseDistance OPTIONAL }. A distance is the
// INTEGER's last (up to) four octets; Maximum is -1 when absent.
class TElNameConstraint : public TPersistent {
 public:
  const char* ClassName() const noexcept override { return "TElNameConstraint"; }

  TElGeneralName Base;
  std::int32_t Minimum = 0;
  std::int32_t Maximum = -1;
};

// NameConstraints ::= SEQUENCE { permittedSubtrees [0] GeneralSubtrees
//   OPTIONAL, excludedSubtrees [1] GeneralSubtrees OPTIONAL }
class TElNameConstraintsExtension : public TElCustomExtension {
 public:
  TElNameConstraintsExtension();
  const char* ClassName() const noexcept override { return "TElNameConstraintsExtension"; }
  void Clear() override;

  std::vector<std::unique_ptr<TElNameConstraint>> PermittedSubtrees;
  std::vector<std::unique_ptr<TElNameConstraint>> ExcludedSubtrees;

 protected:
  bool Decode(const ParsedValue& value) override;
};

}  // namespace kwz::x509
