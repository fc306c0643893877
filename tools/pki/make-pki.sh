#!/usr/bin/env bash
# Generates the demo and test certificates of Kwz with openssl (Linux side).
#
#   tools/pki/make-pki.sh OUTDIR
#
# Nothing here is a secret: every key is made on the spot for demos and tests
# and must never be committed. Does nothing when OUTDIR is already complete.
#
# What lands in OUTDIR (certificates as NAME.pem and NAME.der, keys as
# NAME.key.pem and, for the Windows import, NAME.key.blob, an MS
# PRIVATEKEYBLOB):
#
#   demo-ca        "KWZ DEMO CA RAIZ", self-signed root, trusted (goes to Root)
#   demo-ca.crl    its CRL (DER), published at file:///C:/kwz-pki/demo-ca.crl
#   untrusted-ca   "KWZ CA NO CONFIABLE", a root that is never trusted
#   untrusted-ca.crl  its CRL, at file:///C:/kwz-pki/untrusted-ca.crl
#
#   user certificates (2048-bit RSA), all under demo-ca unless said otherwise:
#   name          CIF/NIF    subject CN                           notes
#   empresa       B12345674  EMPRESA DEMO SL - CIF B12345674      organizationIdentifier VATES-B12345674
#   persona       12345678Z  GARCIA LOPEZ MARIA - NIF 12345678Z   serialNumber IDCES-12345678Z
#   caducado      11111111H  CADUCADO PRUEBA - NIF 11111111H      expired (2020-2021)
#   revocado      22222222J  REVOCADO PRUEBA - NIF 22222222J      revoked in demo-ca.crl
#   sin-clave     33333333P  SIN CLAVE PRUEBA - NIF 33333333P     imported without its key
#   sin-crl       55555555K  SIN CRL PRUEBA - NIF 55555555K       CRL point file:///C:/kwz-pki/no-existe.crl (never there)
#   no-confiable  44444444A  NO CONFIABLE PRUEBA - NIF 44444444A  under untrusted-ca
#
#   users.txt     one line per user: name, CIF/NIF, whether its key is imported
#
# Whichever way a store lists them, the first certificate of "My" is one that
# signs (see first_in_any_order below).
set -euo pipefail
export LC_ALL=C

out=${1:?usage: make-pki.sh OUTDIR}
stamp=kwz-pki-v2
if [ -f "$out/.complete" ] && [ "$(cat "$out/.complete")" = "$stamp" ]; then
  exit 0
fi

work=$(mktemp -d "${out%/}.tmp.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

# A minimal `openssl ca` set-up per authority: database, serials, CRL numbers.
make_ca() {  # name subject crl-file-name
  local name=$1 subject=$2 crl=$3
  mkdir -p "$name.db"
  : > "$name.db/index.txt"
  echo 1000 > "$name.db/serial"
  echo 01 > "$name.db/crlnumber"
  cat > "$name.cnf" <<CNF
[ ca ]
default_ca = this_ca
[ this_ca ]
dir = $work/$name.db
database = \$dir/index.txt
serial = \$dir/serial
crlnumber = \$dir/crlnumber
new_certs_dir = \$dir
certificate = $work/$name.pem
private_key = $work/$name.key.pem
default_md = sha256
default_days = 3650
default_crl_days = 3650
policy = policy_any
unique_subject = no
copy_extensions = none
[ policy_any ]
commonName = supplied
[ req ]
distinguished_name = dn
[ dn ]
[ v3_root ]
basicConstraints = critical, CA:true
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
[ v3_user ]
basicConstraints = critical, CA:false
keyUsage = critical, digitalSignature, nonRepudiation, keyEncipherment
extendedKeyUsage = clientAuth, emailProtection
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
crlDistributionPoints = URI:file:///C:/kwz-pki/$crl
[ v3_user_nocrl ]
basicConstraints = critical, CA:false
keyUsage = critical, digitalSignature, nonRepudiation, keyEncipherment
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
crlDistributionPoints = URI:file:///C:/kwz-pki/no-existe.crl
CNF
  openssl genrsa -out "$name.key.pem" 2048 2>/dev/null
  openssl req -new -x509 -config "$name.cnf" -extensions v3_root -key "$name.key.pem" \
    -subj "$subject" -days 7300 -sha256 -out "$name.pem"
  openssl x509 -in "$name.pem" -outform DER -out "$name.der"
}

make_user() {  # ca name subject [extensions] [startdate enddate]
  local ca=$1 name=$2 subject=$3 ext=${4:-v3_user}
  local dates=()
  if [ $# -ge 6 ]; then dates=(-startdate "$5" -enddate "$6"); fi
  openssl genrsa -out "$name.key.pem" 2048 2>/dev/null
  openssl rsa -in "$name.key.pem" -outform "MS PRIVATEKEYBLOB" -out "$name.key.blob" 2>/dev/null
  openssl req -new -config "$ca.cnf" -key "$name.key.pem" -subj "$subject" -out "$name.csr"
  openssl ca -batch -notext -preserveDN -config "$ca.cnf" -extensions "$ext" \
    "${dates[@]}" -in "$name.csr" -out "$name.pem" 2>/dev/null
  openssl x509 -in "$name.pem" -outform DER -out "$name.der"
}

thumbprint() { openssl x509 -in "$1.pem" -noout -fingerprint -sha1 | sed 's/.*=//; s/://g'; }

# The certificate list shows the "My" store in the store's own order, which
# follows the SHA-1 thumbprints (Wine lists the highest first). So that the
# demo's first entry signs and verifies cleanly whichever way the list runs,
# empresa is issued again (same key and request, next serial) until its
# thumbprint is the highest of the store, and persona until its is the lowest.
first_in_any_order() {  # name highest|lowest
  local name=$1 want=$2 tries mine other theirs beaten
  for tries in $(seq 1 500); do
    mine=$(thumbprint "$name")
    beaten=no
    for other in "${my_store[@]}"; do
      [ "$other" = "$name" ] && continue
      theirs=$(thumbprint "$other")
      if [ "$want" = highest ] && [[ "$theirs" > "$mine" ]]; then beaten=yes; fi
      if [ "$want" = lowest ] && [[ "$theirs" < "$mine" ]]; then beaten=yes; fi
    done
    [ "$beaten" = no ] && return 0
    openssl ca -batch -notext -preserveDN -config demo-ca.cnf -extensions v3_user \
      -in "$name.csr" -out "$name.pem" 2>/dev/null
    openssl x509 -in "$name.pem" -outform DER -out "$name.der"
  done
  echo "make-pki: $name never came $want" >&2
  return 1
}

make_ca demo-ca "/C=ES/O=KWZ DEMO/CN=KWZ DEMO CA RAIZ" demo-ca.crl
make_ca untrusted-ca "/C=ES/O=KWZ PRUEBAS/CN=KWZ CA NO CONFIABLE" untrusted-ca.crl

make_user demo-ca empresa "/C=ES/O=EMPRESA DEMO SL/organizationIdentifier=VATES-B12345674/CN=EMPRESA DEMO SL - CIF B12345674"
make_user demo-ca persona "/C=ES/serialNumber=IDCES-12345678Z/SN=GARCIA LOPEZ/GN=MARIA/CN=GARCIA LOPEZ MARIA - NIF 12345678Z"
make_user demo-ca caducado "/C=ES/serialNumber=IDCES-11111111H/CN=CADUCADO PRUEBA - NIF 11111111H" v3_user \
  20200101000000Z 20210101000000Z
make_user demo-ca revocado "/C=ES/serialNumber=IDCES-22222222J/CN=REVOCADO PRUEBA - NIF 22222222J"
make_user demo-ca sin-clave "/C=ES/serialNumber=IDCES-33333333P/CN=SIN CLAVE PRUEBA - NIF 33333333P"
make_user demo-ca sin-crl "/C=ES/serialNumber=IDCES-55555555K/CN=SIN CRL PRUEBA - NIF 55555555K" v3_user_nocrl
make_user untrusted-ca no-confiable "/C=ES/serialNumber=IDCES-44444444A/CN=NO CONFIABLE PRUEBA - NIF 44444444A"

my_store=(empresa persona caducado revocado sin-clave sin-crl no-confiable)
first_in_any_order persona lowest
first_in_any_order empresa highest
rm -f ./*.csr

openssl ca -batch -config demo-ca.cnf -revoke revocado.pem -crl_reason keyCompromise 2>/dev/null
for ca in demo-ca untrusted-ca; do
  openssl ca -batch -config "$ca.cnf" -gencrl -out "$ca.crl.pem" 2>/dev/null
  openssl crl -in "$ca.crl.pem" -outform DER -out "$ca.crl"
  rm -f "$ca.crl.pem"
done

cat > users.txt <<'TXT'
# name CIF/NIF key-in-store
empresa B12345674 yes
persona 12345678Z yes
caducado 11111111H yes
revocado 22222222J yes
sin-clave 33333333P no
sin-crl 55555555K yes
no-confiable 44444444A yes
TXT

echo "$stamp" > .complete
rm -rf "$out"
mkdir -p "$(dirname "$out")"
mv "$work" "$out"
trap - EXIT
