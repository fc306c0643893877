#pragma once
// What a CRL says about one certificate: whether the list covers it at all
// (a partitioned list names, in its issuing distribution point, the part of
// the authority's certificates it is about), whether it lists it, and the
// delta lists that bring a base list up to date.

#include <windows.h>
#include <wincrypt.h>

#include <string>
#include <vector>

namespace kwz::taxagency {

// The URLs of the full names in a CRL distribution points extension (of a
// certificate: cRLDistributionPoints; of a CRL: freshestCRL).
std::vector<std::wstring> DistributionPointUrls(const CERT_EXTENSION* extension);

// The certificate's CRL addresses, and a base CRL's delta addresses.
std::vector<std::wstring> CrlUrlsOf(PCCERT_CONTEXT cert);
std::vector<std::wstring> DeltaCrlUrlsOf(PCCRL_CONTEXT base);

// True when `crl`, fetched from `url` (one of the certificate's CRL
// addresses), is a complete list that speaks for `cert`: not a delta, not
// an indirect list, not limited to some reasons, not limited to the other
// kind of certificate (authorities or end users), and, when it names the
// distribution point it is for, naming `url`.
bool CrlCovers(PCCRL_CONTEXT crl, PCCERT_CONTEXT cert, const std::wstring& url);

// True when `delta` is a delta list of `base`: same issuer, and the base
// number it builds on no later than the base's own number.
bool IsDeltaOf(PCCRL_CONTEXT delta, PCCRL_CONTEXT base);

enum class CrlListing { kAbsent, kRevoked, kRemoved };
// When a certificate was revoked, and why (a CRLReason; -1 when not given).
struct RevocationDetails {
  FILETIME date{};
  int reason = -1;
};
// How `crl` lists `cert`: not at all, revoked, or (a delta) taken off the
// list again (reason removeFromCRL). For a revoked one, `details` (when
// given) receives the entry's date and reason.
CrlListing ListingOf(PCCRL_CONTEXT crl, PCCERT_CONTEXT cert, RevocationDetails* details = nullptr);

}  // namespace kwz::taxagency
