#pragma once
// Extensions whose value is one string: the Netscape URLs, server name and
// comment (2.16.840.1.113730.1.x), and the common name as an extension
// (2.5.4.3).

#include <string>

#include "certs/x509/custom_extension.h"

namespace kwz::x509 {

// The value is a single PrintableString, IA5String or VisibleString; any
// other element leaves Content empty without a fault. Only a value that
// does not parse goes through RejectIfCritical.
class TElNetscapeString : public TElCustomExtension {
 public:
  const char* ClassName() const noexcept override { return "TElNetscapeString"; }
  void Clear() override {
    TElCustomExtension::Clear();
    Content.clear();
  }

  std::string Content;

 protected:
  using TElCustomExtension::TElCustomExtension;
  bool Decode(const ParsedValue& value) override;
};

// Netscape base URL, 2.16.840.1.113730.1.2
class TElNetscapeBaseURL : public TElNetscapeString {
 public:
  TElNetscapeBaseURL();
  const char* ClassName() const noexcept override { return "TElNetscapeBaseURL"; }
};

// Netscape revocation URL, .1.3
class TElNetscapeRevokeURL : public TElNetscapeString {
 public:
  TElNetscapeRevokeURL();
  const char* ClassName() const noexcept override { return "TElNetscapeRevokeURL"; }
};

// Netscape CA revocation URL, .1.4
class TElNetscapeCARevokeURL : public TElNetscapeString {
 public:
  TElNetscapeCARevokeURL();
  const char* ClassName() const noexcept override { return "TElNetscapeCARevokeURL"; }
};

// Netscape renewal URL, .1.7
class TElNetscapeRenewalURL : public TElNetscapeString {
 public:
  TElNetscapeRenewalURL();
  const char* ClassName() const noexcept override { return "TElNetscapeRenewalURL"; }
};

// Netscape CA policy URL, .1.8
class TElNetscapeCAPolicy : public TElNetscapeString {
 public:
  TElNetscapeCAPolicy();
  const char* ClassName() const noexcept override { return "TElNetscapeCAPolicy"; }
};

// Netscape SSL server name, .1.12
class TElNetscapeServerName : public TElNetscapeString {
 public:
  TElNetscapeServerName();
  const char* ClassName() const noexcept override { return "TElNetscapeServerName"; }
};

// Netscape comment, .1.13
class TElNetscapeComment : public TElNetscapeString {
 public:
  TElNetscapeComment();
  const char* ClassName() const noexcept override { return "TElNetscapeComment"; }
};

// common name, 2.5.4.3
class TElCommonName : public TElNetscapeString {
 public:
  TElCommonName();
  const char* ClassName() const noexcept override { return "TElCommonName"; }
};

}  // namespace kwz::x509
