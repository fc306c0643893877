/*
 * Decodes the certificate policies, policy mappings and policy constraints extension values.
 * Certificate policies walks each PolicyInformation with a ChildReader and appends a
 * TElSinglePolicyInformation. ReadQualifier and ReadUserNotice then fill its CPS URI and notice
 * fields. The mappings decoder appends one TElPolicyMapping per pair of OIDs. Each Decode returns
 * false at the first element of the wrong shape, and entries already appended stay in place.
 */
#include "certs/x509/policy_extensions.h"

#include <algorithm>

#include "certs/x509/node_reading.h"

namespace kwz::x509 {

using asn1::TElASN1ConstrainedTag;
using asn1::TElASN1CustomTag;

namespace {

constexpr std::uint8_t kOidCertificatePolicies[] = {0x55, 0x1D, 0x20};  // 2.5.29.32
constexpr std::uint8_t kOidPolicyMappings[] = {0x55, 0x1D, 0x21};       // 2.5.29.33
constexpr std::uint8_t kOidPolicyConstraints[] = {0x55, 0x1D, 0x24};    // 2.5.29.36
constexpr std::uint8_t kOidCps[] = {0x2B, 0x06, 0x01, 0x05, 0x05, 0x07, 0x02, 0x01};      // 1.3.6.1.5.5.7.2.1
constexpr std::uint8_t kOidUserNotice[] = {0x2B, 0x06, 0x01, 0x05, 0x05, 0x07, 0x02, 0x02};  // 1.3.6.1.5.5.7.2.2

// DisplayText ::= CHOICE { ia5String, visibleString, bmpString, utf8String }
const asn1::TElASN1SimpleTag* DisplayText(const TElASN1CustomTag* node) {
  // Any primitive node is accepted whatever its identifier, so the four DisplayText string types
  // are not told apart and their octets are kept as they are.
  return node != nullptr && !node->IsConstructedNode() ? static_cast<const asn1::TElASN1SimpleTag*>(node) : nullptr;
}

// UserNotice ::= SEQUENCE { noticeRef NoticeReference OPTIONAL, explicitText DisplayText OPTIONAL }
bool ReadUserNotice(const TElASN1ConstrainedTag& notice, TElSinglePolicyInformation& policy) {
  // HasUserNotice is set before any check, so it stays true even when the notice later fails to
  // read.
  policy.HasUserNotice = true;
  der::ChildReader fields(notice);
  // NoticeReference ::= SEQUENCE { organization DisplayText, noticeNumbers SEQUENCE OF INTEGER }
  if (const auto* reference = der::Constructed(fields.Peek(), der::kSequence)) {
    fields.Next();
    const auto* organization = DisplayText(reference->ChildAt(0));
    const auto* numbers = der::Constructed(reference->ChildAt(1), der::kSequence);
    // The reference must have exactly two children, since the pointer checks alone would let a
    // third child pass.
    if (reference->ChildCount() != 2 || organization == nullptr || numbers == nullptr) return false;
    policy.NoticeOrganization = der::ContentText(*organization);
    for (int i = 0; i < numbers->ChildCount(); ++i) {
      const auto* number = der::Primitive(numbers->ChildAt(i), der::kInteger);
      if (number == nullptr) return false;
      // Each number keeps its last four octets, big-endian: content 01 02 03 04 05 gives
      // 0x02030405, and content FF gives 255 because no sign is extended.
      policy.NoticeNumbers.push_back(der::LastFourOctets(der::ContentView(*number)));
    }
  }
  if (const auto* text = DisplayText(fields.Peek())) {
    fields.Next();
    policy.ExplicitText = der::ContentText(*text);
  }
  // Both fields are optional but must come in order. Any child left unread fails the notice, while
  // an empty notice succeeds.
  return fields.AtEnd();
}

// PolicyQualifierInfo ::= SEQUENCE { policyQualifierId OID, qualifier ANY }
bool ReadQualifier(const TElASN1CustomTag* node, TElSinglePolicyInformation& policy) {
  const TElASN1ConstrainedTag* qualifier = der::Constructed(node, der::kSequence);
  if (qualifier == nullptr || qualifier->ChildCount() != 2) return false;
  const auto* id = der::Primitive(qualifier->ChildAt(0), der::kObjectIdentifier);
  if (id == nullptr) return false;
  const TElASN1CustomTag* content = qualifier->ChildAt(1);
  // ranges::equal also compares lengths, so an OID that only starts with these octets matches
  // neither. A later CPS qualifier replaces an earlier CPSURI.
  if (std::ranges::equal(der::ContentView(*id), kOidCps)) {
    // CPSuri ::= IA5String
    const auto* uri = der::Primitive(content, der::kIa5String);
    if (uri == nullptr) return false;
    policy.CPSURI = der::ContentText(*uri);
  } else if (std::ranges::equal(der::ContentView(*id), kOidUserNotice)) {
    const TElASN1ConstrainedTag* notice = der::Constructed(content, der::kSequence);
    if (notice == nullptr || !ReadUserNotice(*notice, policy)) return false;
  }
  return true;  // qualifiers of other types are passed over
}

}  // namespace

TElCertificatePoliciesExtension::TElCertificatePoliciesExtension() : TElCustomExtension(kOidCertificatePolicies) {}

bool TElCertificatePoliciesExtension::Decode(const ParsedValue& value) {
  const auto* policies = der::Constructed(value.element, der::kSequence);
  if (policies == nullptr) return false;
  for (int i = 0; i < policies->ChildCount(); ++i) {
    const TElASN1ConstrainedTag* information = der::Constructed(policies->ChildAt(i), der::kSequence);
    if (information == nullptr) return false;
    der::ChildReader fields(*information);
    // policyIdentifier CertPolicyId
    const auto* identifier = der::Primitive(fields.Next(), der::kObjectIdentifier);
    if (identifier == nullptr) return false;
    // The entry is appended before its qualifiers are read, so a failing qualifier leaves it in
    // Policies.
    auto& policy = *Policies.emplace_back(std::make_unique<TElSinglePolicyInformation>());
    policy.PolicyIdentifier = der::Content(*identifier);
    // policyQualifiers SEQUENCE SIZE (1..MAX) OF PolicyQualifierInfo OPTIONAL
    if (fields.AtEnd()) continue;
    const TElASN1ConstrainedTag* qualifiers = der::Constructed(fields.Next(), der::kSequence);
    // If a second field is present, it must be the qualifier SEQUENCE and must also be the last
    // field.
    if (qualifiers == nullptr || !fields.AtEnd()) return false;
    for (int q = 0; q < qualifiers->ChildCount(); ++q) {
      if (!ReadQualifier(qualifiers->ChildAt(q), policy)) return false;
    }
  }
  return true;
}

TElPolicyMappingsExtension::TElPolicyMappingsExtension() : TElCustomExtension(kOidPolicyMappings) {}

bool TElPolicyMappingsExtension::Decode(const ParsedValue& value) {
  const auto* mappings = der::Constructed(value.element, der::kSequence);
  if (mappings == nullptr) return false;
  for (int i = 0; i < mappings->ChildCount(); ++i) {
    const TElASN1ConstrainedTag* pair = der::Constructed(mappings->ChildAt(i), der::kSequence);
    // Each pair must hold exactly two OIDs, with the issuer domain first.
    if (pair == nullptr || pair->ChildCount() != 2) return false;
    const auto* issuerPolicy = der::Primitive(pair->ChildAt(0), der::kObjectIdentifier);
    const auto* subjectPolicy = der::Primitive(pair->ChildAt(1), der::kObjectIdentifier);
    if (issuerPolicy == nullptr || subjectPolicy == nullptr) return false;
    auto& mapping = *Mappings.emplace_back(std::make_unique<TElPolicyMapping>());
    mapping.IssuerDomainPolicy = der::Content(*issuerPolicy);
    mapping.SubjectDomainPolicy = der::Content(*subjectPolicy);
  }
  return true;
}

TElPolicyConstraintsExtension::TElPolicyConstraintsExtension() : TElCustomExtension(kOidPolicyConstraints) {}

void TElPolicyConstraintsExtension::Clear() {
  TElCustomExtension::Clear();
  // Reset to -1 rather than 0, because a present SkipCerts with content 00 reads as 0.
  RequireExplicitPolicy = InhibitPolicyMapping = -1;
}

bool TElPolicyConstraintsExtension::Decode(const ParsedValue& value) {
  const auto* constraints = der::Constructed(value.element, der::kSequence);
  if (constraints == nullptr) return false;
  for (int i = 0; i < constraints->ChildCount(); ++i) {
    const TElASN1CustomTag* field = constraints->ChildAt(i);
    // requireExplicitPolicy [0] SkipCerts
    if (const auto* require = der::Primitive(field, der::ContextPrimitive(0))) {
      RequireExplicitPolicy = der::LastFourOctets(der::ContentView(*require));
      continue;
    }
    // inhibitPolicyMapping [1] SkipCerts
    if (const auto* inhibit = der::Primitive(field, der::ContextPrimitive(1))) {
      InhibitPolicyMapping = der::LastFourOctets(der::ContentView(*inhibit));
      continue;
    }
    return false;
  }
  return true;
}

}  // namespace kwz::x509
