#!/usr/bin/env bash
# certinfo_test.sh CERTINFO
#
# Makes certificates with openssl and checks certinfo's blocks: a whole
# block against what openssl says of the same certificate, the three input
# forms, refusals and their messages, files that cannot be read or are too
# large, and the exit status over several files. A .exe runs under Wine
# ($KWZ_WINE).
set -u
. "$KWZ_SOURCE_DIR/tools/testlib.sh"

tool=$1
enter_work_dir certinfo

wine=false
case "$tool" in *.exe) wine=true ;; esac
export ASAN_OPTIONS=exitcode=86 UBSAN_OPTIONS=exitcode=87:halt_on_error=1

# info FILE...: certinfo's output (Windows line ends removed), run in $work
# with relative names; its status in $work/status.
info() {
  if $wine; then
    "$KWZ_WINE" "$tool" "$@" 2>"$work/stderr" | tr -d '\r'
    echo "${PIPESTATUS[0]}" >"$work/status"
  else
    "$tool" "$@" 2>"$work/stderr"
    echo $? >"$work/status"
  fi
}
status_is() { [ "$(cat "$work/status")" = "$1" ]; }

q() { "$@" >/dev/null 2>&1; }
q openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out rsa.pem

# A certificate whose every printed field is known: UTF-8 and a backslash in
# the subject, a serial whose DER needs a leading 00, unknown extensions.
q openssl req -x509 -new -key rsa.pem -sha256 -utf8 -set_serial 0x80a1b2 -days 30 -out golden.pem \
  -subj "/C=ES/ST=Madrid/L=Getafe/O=Kwz Pruebas/OU=back\\\\slash/CN=Ana $(printf '\303\221') 12345678Z/emailAddress=ana@example.es" \
  -addext "keyUsage=critical,digitalSignature" -addext "1.2.3.4=critical,DER:0500" -addext "1.2.3.5=DER:0500"
q openssl x509 -in golden.pem -outform DER -out golden.der

dates() {  # openssl's date text to certinfo's
  date -u -d "$(openssl x509 -in golden.pem -noout -"$1" | cut -d= -f2)" '+%Y-%m-%d %H:%M:%S.000'
}
sha1=$(openssl x509 -in golden.pem -noout -fingerprint -sha1 | cut -d= -f2 | tr -d : | tr 'A-F' 'a-f')
cat >expected <<END
file: golden.der
version: 3
serial: 0080a1b2
serialAdjusted: false
signatureAlgorithm: 1.2.840.113549.1.1.11
tbsSignatureAlgorithm: 1.2.840.113549.1.1.11
issuer.countryName: ES
issuer.stateOrProvinceName: Madrid
issuer.localityName: Getafe
issuer.organizationName: Kwz Pruebas
issuer.organizationalUnitName: back\x5cslash
issuer.commonName: Ana \xc3\x91 12345678Z
issuer.emailAddress: ana@example.es
subject.countryName: ES
subject.stateOrProvinceName: Madrid
subject.localityName: Getafe
subject.organizationName: Kwz Pruebas
subject.organizationalUnitName: back\x5cslash
subject.commonName: Ana \xc3\x91 12345678Z
subject.emailAddress: ana@example.es
notBefore: $(dates startdate)
notAfter: $(dates enddate)
publicKeyAlgorithm: 0
publicKeyBytes: 270
extensions: 0x00000107
other: 1.2.3.4 critical=true
other: 1.2.3.5 critical=false
selfSigned: true
sha1: $sha1
END
info golden.der >actual
check "whole block agrees with openssl" diff -u expected actual
check "status 0 when the file loads" status_is 0

# A name outside the ANSI code page arrives whole and is printed in UTF-8.
cp golden.der "certificado Łukasz 😀.der"
info "certificado Łukasz 😀.der" >actual
check "a name outside the ANSI code page" diff <(echo "file: certificado Łukasz 😀.der"; tail -n +2 expected) actual

# The same certificate as Base64 text, 8-bit and UTF-16LE.
base64 -w 64 golden.der | sed 's/$/\r/' >golden.b64
iconv -f ASCII -t UTF-16LE golden.b64 >golden.u16
for form in b64 u16; do
  info golden.$form >actual
  check "$form: same fields" diff <(tail -n +2 expected) <(tail -n +2 actual)
done

# Refusals: PEM armour, not a certificate, decoded size over 32,768.
info golden.pem >actual
check "PEM text is refused" diff - actual <<END
file: golden.pem
error: EElCertificateError: Invalid certificate data
END
check "status 1 when a file does not load" status_is 1
q openssl req -x509 -new -key rsa.pem -sha256 -days 30 -subj "/CN=Large" -outform DER -out large.der \
  -addext "1.2.3.6=DER:04828100$(head -c 33024 /dev/zero | od -An -tx1 -v | tr -d ' \n')"
info large.der >actual
check "over 32,768 octets" grep -qx "error: EElX509Error: Certificate is too long" actual
head -c 65536 /dev/zero >huge.bin
info huge.bin >actual
check "65,536 octets are refused before loading" grep -qx "error: the file has 65536 octets; at most 65535 can be loaded" actual
check "... with status 1" status_is 1

# Files that cannot be read, and several files at once.
info missing.der >actual
check "a missing file: status 2" status_is 2
check "... and an error line" grep -q "^error: cannot read the file" actual
mkdir folder.der
info folder.der >/dev/null
check "a folder: status 2" status_is 2
info golden.der golden.pem >actual
check "one of two fails: status 1" status_is 1
check "... a block for each" test "$(grep -c '^file: ' actual)" = 2
info golden.pem missing.der golden.der >actual
check "an unreadable file wins: status 2" status_is 2
info >/dev/null
check "no file: status 2" status_is 2

finish
