#pragma once
// The extensions that say what a key may be used for: key usage
// (2.5.29.15), extended key usage (2.5.29.37), private key usage period
// (2.5.29.16) and the Netscape certificate type (2.16.840.1.113730.1.1).

#include <vector>

#include "certs/x509/certificate_time.h"
#include "certs/x509/custom_extension.h"

namespace kwz::x509 {

// KeyUsage ::= BIT STRING
class TElKeyUsageExtension : public TElCustomExtension {
 public:
  TElKeyUsageExtension();
  const char* ClassName() const noexcept override { return "TElKeyUsageExtension"; }
  void Clear() override;

  bool DigitalSignature = false;
  bool NonRepudiation = false;
  bool KeyEncipherment = false;
  bool DataEncipherment = false;
  bool KeyAgreement = false;
  bool KeyCertSign = false;
  bool CRLSign = false;
  bool EncipherOnly = false;
  bool DecipherOnly = false;

 protected:
  bool Decode(const ParsedValue& value) override;
};

// ExtKeyUsageSyntax ::= SEQUENCE SIZE (1..MAX) OF KeyPurposeId. An element
// that is not an OID goes through RejectIfCritical; the rest are still read.
class TElExtendedKeyUsageExtension : public TElCustomExtension {
 public:
  TElExtendedKeyUsageExtension();
  const char* ClassName() const noexcept override { return "TElExtendedKeyUsageExtension"; }
  void Clear() override;

  bool ServerAuthentication = false;  // 1.3.6.1.5.5.7.3.1
  bool ClientAuthentication = false;  // 1.3.6.1.5.5.7.3.2
  bool CodeSigning = false;           // 1.3.6.1.5.5.7.3.3
  bool EmailProtection = false;       // 1.3.6.1.5.5.7.3.4
  bool TimeStamping = false;          // 1.3.6.1.5.5.7.3.8
  bool OCSPSigning = false;           // 1.3.6.1.5.5.7.3.9
  // Every other purpose, as OID content octets, in encoding order.
  std::vector<Bytes> CustomUsages;

 protected:
  bool Decode(const ParsedValue& value) override;
};

// PrivateKeyUsagePeriod ::= SEQUENCE { notBefore [0] GeneralizedTime
//   OPTIONAL, notAfter [1] GeneralizedTime OPTIONAL }; 0 when absent.
class TElPrivateKeyUsagePeriodExtension : public TElCustomExtension {
 public:
  TElPrivateKeyUsagePeriodExtension();
  const char* ClassName() const noexcept override { return "TElPrivateKeyUsagePeriodExtension"; }
  void Clear() override;

  TDateTime NotBefore = 0;
  TDateTime NotAfter = 0;

 protected:
  bool Decode(const ParsedValue& value) override;
};

// NetscapeCertType ::= BIT STRING, kept as flags: SSL client 0x01, SSL
// server 0x02, S/MIME 0x04, object signing 0x08, SSL CA 0x10, S/MIME CA
// 0x20, object signing CA 0x40.
class TElNetscapeCertTypeExtension : public TElCustomExtension {
 public:
  TElNetscapeCertTypeExtension();
  const char* ClassName() const noexcept override { return "TElNetscapeCertTypeExtension"; }
  void Clear() override;

  std::uint8_t CertType = 0;

 protected:
  bool Decode(const ParsedValue& value) override;
};

}  // namespace kwz::x509
