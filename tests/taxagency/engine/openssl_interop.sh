#!/usr/bin/env bash
# Signed files travel both ways between the engine and openssl: openssl
# verifies what the engine signs, and the engine verifies what openssl signs
# (DER, and the indefinite-length form of -stream), with and without line
# breaks in the Base64 text. Needs the demo PKI in the prefix (fixture).
set -u
. "$KWZ_SOURCE_DIR/tools/testlib.sh"
pki=$KWZ_BINARY_DIR/pki
enter_work_dir openssl-interop
win() { echo "Z:$work/$1"; }
driver() { "$KWZ_WINE" "$KWZ_BINARY_DIR/bin/kwz-engine-driver.exe" "$@"; }
code_of() { driver "$@" | head -c 2; }

head -c 300000 /dev/urandom > doc.bin
: > empty.bin

osign() {  # signer input output [openssl options...]
  local who=$1 in=$2 out=$3; shift 3
  openssl cms -sign -nodetach -binary -md sha256 -outform DER -in "$in" \
    -signer "$pki/$who.pem" -inkey "$pki/$who.key.pem" -out "$out" "$@"
}
overify() {  # signed-der output
  openssl cms -verify -binary -inform DER -in "$1" -CAfile "$pki/demo-ca.pem" -out "$2" 2>/dev/null
}
unbase64() { tr -d '\r' < "$1" | base64 -d > "$2"; }

# The engine signs, openssl verifies (and so agrees on the digest).
for f in doc empty; do
  check "engine signs $f, answer 00" test "$(code_of firma "$(win $f.bin)" B12345674 "$(win $f.kwz)")" = 00
  unbase64 $f.kwz $f.der
  check "openssl verifies the engine's $f" overify $f.der $f.openssl
  check "openssl gives back $f" cmp -s $f.openssl $f.bin
  check "$f is DER: no indefinite length" sh -c "! openssl asn1parse -inform DER -in $f.der | grep -q 'l=inf'"
done

# openssl signs, the engine verifies.
osign persona doc.bin plain.der
base64 plain.der > wrapped.kwz           # lines of 76, LF
base64 -w0 plain.der > oneline.kwz       # no line breaks at all
osign persona doc.bin streamed.der -stream
base64 -w0 streamed.der > streamed.kwz
check "-stream output is indefinite-length" sh -c "openssl asn1parse -inform DER -in streamed.der | grep -q 'l=inf'"
for f in wrapped oneline streamed; do
  check "engine verifies openssl's $f, answer 00" test "$(code_of verifica "$(win $f.kwz)" "$(win $f.out)")" = 00
  check "engine gives back the document of $f" cmp -s $f.out doc.bin
done

# Several signers: the file is valid only when every one is, and the answer
# names them all.
two_signers() {  # output first second
  openssl cms -sign -nodetach -binary -md sha256 -outform DER -in doc.bin \
    -signer "$pki/$2.pem" -inkey "$pki/$2.key.pem" -signer "$pki/$3.pem" -inkey "$pki/$3.key.pem" -out "$1.der" &&
    base64 "$1.der" > "$1.kwz"
}
has() { [[ "$1" == *"$2"* ]]; }
two_signers both empresa persona
answer=$(driver verifica "$(win both.kwz)" "$(win both.out)")
check "two good signers: 00" test "${answer:0:2}" = 00
for part in "Firmante 1 de 2" "Firmante 2 de 2" B12345674 12345678Z; do
  check "two good signers: the answer names $part" has "$answer" "$part"
done
check "two good signers: the document comes back" cmp -s both.out doc.bin
two_signers second-untrusted persona no-confiable
answer=$(driver verifica "$(win second-untrusted.kwz)" "$(win second-untrusted.out)")
check "one signer untrusted: 24" test "${answer:0:2}" = 24
check "one signer untrusted: says which" has "$answer" "44444444A"
two_signers second-revoked empresa revocado
check "one signer revoked: 26" test "$(code_of verifica "$(win second-revoked.kwz)" "$(win second-revoked.out)")" = 26
# The last octet belongs to the signature of the signer encoded last.
python3 -c 'import sys; d = bytearray(open("both.der", "rb").read()); d[-1] ^= 1; open("broken.der", "wb").write(d)'
base64 broken.der > broken.kwz
check "one signature broken: 23" test "$(code_of verifica "$(win broken.kwz)" "$(win broken.out)")" = 23

# Outcomes that only openssl can produce.
osign caducado doc.bin expired.der && base64 expired.der > expired.kwz
check "expired signer: 25" test "$(code_of verifica "$(win expired.kwz)" "$(win expired.out)")" = 25
osign no-confiable doc.bin chain.der -certfile "$pki/untrusted-ca.pem" && base64 chain.der > chain.kwz
check "full chain to an untrusted root: 24" test "$(code_of verifica "$(win chain.kwz)" "$(win chain.out)")" = 24
openssl cms -sign -binary -md sha256 -outform DER -in doc.bin -signer "$pki/persona.pem" \
  -inkey "$pki/persona.key.pem" -out detached.der && base64 detached.der > detached.kwz
check "detached signature: 29" test "$(code_of verifica "$(win detached.kwz)" "$(win detached.out)")" = 29
osign persona doc.bin sha512.der -md sha512 && base64 sha512.der > sha512.kwz
check "SHA-512 digest: 21" test "$(code_of verifica "$(win sha512.kwz)" "$(win sha512.out)")" = 21
openssl crl2pkcs7 -nocrl -certfile "$pki/empresa.pem" -outform DER -out certs-only.der && base64 certs-only.der > certs-only.kwz
answer=$(driver verifica "$(win certs-only.kwz)" "$(win certs-only.out)")
check "certificates only: 20, not a detached signature" test "${answer:0:2}" = 20
check "certificates only: says so" has "$answer" "solo certificados"
check "no output for any failure" sh -c '! ls expired.out chain.out detached.out sha512.out second-untrusted.out \
  second-revoked.out broken.out certs-only.out 2>/dev/null | grep -q .'

finish
