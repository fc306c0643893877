#pragma once
// The forms in which a certificate is handed over: DER, or Base64 text in
// 8-bit or UTF-16LE characters (without PEM armour).

#include "certs/asn1/bytes.h"

namespace kwz::x509 {

enum class TEncodedForm { DER, Base64, Base64Utf16 };

// UTF-16LE Base64 when the octet count is even, every odd-position octet is
// zero and the even-position octets pass the character rule; 8-bit Base64
// when every octet passes it; DER otherwise. The character rule: letters,
// digits, '+' and '/' only before the first '='; at most two '='; CR and LF
// anywhere; a zero octet only after an '='.
TEncodedForm DetectEncodedForm(asn1::ByteView input);

// The octets of Base64 text (RFC 4648, standard alphabet, '=' padding):
// UTF-16LE text is first narrowed to its even octets, CR and LF are skipped
// and the text ends at a zero octet. Empty when the remaining characters are
// not a multiple of four or do not decode.
asn1::Bytes DecodeBase64Text(asn1::ByteView text, TEncodedForm form);

}  // namespace kwz::x509
