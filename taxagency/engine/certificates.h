#pragma once
// The certificates an operation deals with: finding the signer's in the
// current user's "My" store by CIF/NIF, and describing one for the answer.

#include <windows.h>
#include <wincrypt.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/scoped_win.h"
#include "taxagency/engine/signer_details.h"
#include "taxagency/engine/signing_key.h"
#include "taxagency/format/cms_reader.h"
#include "taxagency/format/der.h"

namespace kwz::taxagency {

// Upper case, without spaces, '-', '.' or '/'.
std::wstring NormaliseCifNif(std::wstring_view typed);

// A serialNumber or organizationIdentifier value without the prefix of
// identifier type and country that it often carries ("IDCES-", "VATES-":
// three letters, two letters, a dash).
std::wstring WithoutIdentifierPrefix(std::wstring_view value);

// True when `cifNif` (already normalised, not empty) equals one of the
// certificate's whole identifiers: its serialNumber (2.5.4.5) or
// organizationIdentifier (2.5.4.97) without their prefix, normalised; only
// a certificate with neither is known by the last nine characters of the
// subject's trimmed commonName (a name may say anything). A part of an
// identifier never matches.
bool MatchesCifNif(PCCERT_CONTEXT cert, const std::wstring& cifNif);

// The CIF/NIF a certificate stands for: from organizationIdentifier or
// serialNumber (after their "VATES-"/"IDCES-" style prefix), else the last
// nine characters of the commonName.
std::wstring CifNifOf(PCCERT_CONTEXT cert);

// False when the certificate's key usage extension, if it has one, allows
// neither digitalSignature nor nonRepudiation: its key may only encipher
// keys, sign certificates and the like, never a document.
bool AllowsDocumentSignatures(PCCERT_CONTEXT cert);

// True when the certificate's extended key usage extension names `usage`
// (an OID such as szOID_PKIX_KP_OCSP_SIGNING); false without the extension.
bool HasExtendedKeyUsage(PCCERT_CONTEXT cert, std::string_view usage);

struct SigningCertificate {
  ScopedCertContext certificate;
  std::unique_ptr<SigningKey> key;
  // Certificates for the CIF/NIF with a key: the chosen one and those after
  // it in the order of choice that carry a key record.
  size_t usableMatches = 0;
};

// Among the certificates of "My" that match `cifNif` and have a usable
// private key, the one valid now, then the one with the latest expiry.
// Certificates whose key usage does not allow document signatures are left
// out before any key is opened.
// Throws EngineError: kNoCertificate (none matches), kKeyUsageNotForSigning
// (every one that matches is such a certificate), kNoPrivateKey (none of
// those that match has a usable key, or only expired ones have while a valid
// one has none: the detail then says both), kSigningCertificateExpired.
SigningCertificate FindSigningCertificate(const std::wstring& cifNif);

// The certificate in `carried` (those that came with a signature) that
// `signer` names; empty when none.
ScopedCertContext FindCarriedCertificate(HCERTSTORE carried, const SignerInfo& signer);

// The DER certificates of `cert`'s issuers that the system's stores hold,
// from the nearest up, without the self-signed root.
std::vector<Bytes> IssuerCertificates(PCCERT_CONTEXT cert);

// The certificate's holder, CIF/NIF, issuer, serial number and expiry
// (no signing time).
SignerDetails DetailsOf(PCCERT_CONTEXT cert);

// "Titular: ...; CIF/NIF: ...; Emisor: ...; Válido hasta: dd/mm/aaaa; Número de serie: ..."
std::wstring DescribeCertificate(PCCERT_CONTEXT cert);

// `time` as UtcTime, to the second.
UtcTime ToUtcTime(const FILETIME& time);
// `time` as FILETIME; nothing for a date the system cannot represent.
std::optional<FILETIME> ToFileTime(const UtcTime& time);

// "dd/mm/aaaa" (and " hh:mm:ss UTC" with `withTime`).
std::wstring FormatDate(const FILETIME& time, bool withTime);

}  // namespace kwz::taxagency
