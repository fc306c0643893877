/*
 * Decodes the values of the CRL distribution points and authority information access extensions
 * from parsed DER trees, with one object for each element of the outer SEQUENCE. Each Decode walks
 * that SEQUENCE, appends an object before reading its fields, and returns false at the first
 * element of an unexpected shape. Decode does not remove the objects it appended before that
 * point. General names are loaded through TElGeneralNames and TElGeneralName, and a relative
 * distinguished name becomes a directory name by rewriting its outer tag.
 */
#include "certs/x509/access_extensions.h"

#include "certs/x509/node_reading.h"

namespace kwz::x509 {

using asn1::TElASN1ConstrainedTag;
using asn1::TElASN1CustomTag;

namespace {

constexpr std::uint8_t kOidCrlDistributionPoints[] = {0x55, 0x1D, 0x1F};  // 2.5.29.31
constexpr std::uint8_t kOidAuthorityInfoAccess[] = {0x2B, 0x06, 0x01, 0x05, 0x05, 0x07, 0x01, 0x01};

// nameRelativeToCRLIssuer [1] RelativeDistinguishedName: its attributes, read
// as the one SET of a Name, become a directory name.
bool ReadRelativeName(const TElASN1CustomTag& relative, TElGeneralNames& names) {
  // Only the first octet is swapped. The context tag [1] is a single octet, so the length and
  // content octets stay exactly as they were encoded.
  Bytes set = der::Encoding(relative);
  set[0] = der::kSet;
  TElASN1ConstrainedTag name;
  // If the rewritten SET fails to parse, or the directory name is refused, the whole extension
  // fails to decode.
  if (!name.ParseBytes(set.data(), static_cast<std::int64_t>(set.size()))) return false;
  return names.AddDirectoryName(name);
}

// ReasonFlags ::= BIT STRING, implicitly tagged: the unused-bits octet, then the bits.
std::uint32_t ReadReasonFlags(asn1::ByteView content) {
  std::uint32_t flags = 0;
  // Octet 0 is the unused-bits count and is skipped, and at most four bit octets are read, so
  // named bits past 31 are dropped. Named bit 0 is the high bit of the first bit octet. For
  // example, content 05 60 has bit octet 0110 0000: bits 1 and 2 are set, which gives flags 0x2 |
  // 0x4 = 0x6.
  for (std::size_t octet = 1; octet < content.size() && octet <= 4; ++octet) {
    for (int bit = 0; bit < 8; ++bit) {
      if (content[octet] & (0x80 >> bit)) flags |= 1u << ((octet - 1) * 8 + bit);
    }
  }
  return flags;
}

}  // namespace

TElCRLDistributionPointsExtension::TElCRLDistributionPointsExtension()
    : TElCustomExtension(kOidCrlDistributionPoints) {}

bool TElCRLDistributionPointsExtension::Decode(const ParsedValue& value) {
  const auto* points = der::Constructed(value.element, der::kSequence);
  if (points == nullptr) return false;
  for (int i = 0; i < points->ChildCount(); ++i) {
    const TElASN1ConstrainedTag* fields = der::Constructed(points->ChildAt(i), der::kSequence);
    if (fields == nullptr) return false;
    // The point is appended before its fields are read. A failure later in the SEQUENCE therefore
    // returns false with a partly filled point at the end of the list.
    auto& point = *DistributionPoints.emplace_back(std::make_unique<TElDistributionPoint>());
    for (int f = 0; f < fields->ChildCount(); ++f) {
      const TElASN1CustomTag* field = fields->ChildAt(f);
      // distributionPoint [0] DistributionPointName ::= CHOICE {
      //   fullName [0] GeneralNames, nameRelativeToCRLIssuer [1] RelativeDistinguishedName }
      if (const auto* name = der::Constructed(field, der::ContextConstructed(0))) {
        // The CHOICE must hold exactly one alternative; none or several make the extension fail.
        if (name->ChildCount() != 1) return false;
        if (const auto* fullName = der::Constructed(name->ChildAt(0), der::ContextConstructed(0))) {
          point.Name.LoadFromTag(*fullName, false);
        } else if (const auto* relative = der::Constructed(name->ChildAt(0), der::ContextConstructed(1))) {
          if (!ReadRelativeName(*relative, point.Name)) return false;
        } else {
          return false;
        }
        continue;
      }
      // reasons [1] ReasonFlags
      if (const auto* reasons = der::Primitive(field, der::ContextPrimitive(1))) {
        // A repeated reasons field overwrites the value read before it.
        point.ReasonFlags = ReadReasonFlags(der::ContentView(*reasons));
        continue;
      }
      // cRLIssuer [2] GeneralNames
      if (const auto* issuer = der::Constructed(field, der::ContextConstructed(2))) {
        point.CRLIssuer.LoadFromTag(*issuer, false);
        continue;
      }
      // A field whose tag is not [0], [1] or [2] makes the whole extension fail.
      return false;
    }
  }
  return true;
}

TElAuthorityInformationAccessExtension::TElAuthorityInformationAccessExtension()
    : TElCustomExtension(kOidAuthorityInfoAccess) {}

bool TElAuthorityInformationAccessExtension::Decode(const ParsedValue& value) {
  const auto* descriptions = der::Constructed(value.element, der::kSequence);
  if (descriptions == nullptr) return false;
  for (int i = 0; i < descriptions->ChildCount(); ++i) {
    const TElASN1ConstrainedTag* pair = der::Constructed(descriptions->ChildAt(i), der::kSequence);
    // Exactly two children are required: the method OID and the location.
    if (pair == nullptr || pair->ChildCount() != 2) return false;
    const auto* method = der::Primitive(pair->ChildAt(0), der::kObjectIdentifier);
    if (method == nullptr) return false;
    // The description is appended before its location is read. A location that fails to load
    // leaves the description in the list with only AccessMethod filled.
    auto& description = *AccessDescriptions.emplace_back(std::make_unique<TElAccessDescription>());
    description.AccessMethod = der::Content(*method);
    if (!description.AccessLocation.LoadFromTag(*pair->ChildAt(1))) return false;
  }
  return true;
}

}  // namespace kwz::x509
