#!/usr/bin/env bash
# Certificates for the store reader's test under Wine, made with openssl:
#
#   make_store_test_certs.sh OUTDIR
#
#   empresa.der  CN "EMPRESA PRUEBA SL B12345678", valid 2024-03-05 10:30:00
#                to 2026-03-05 23:00:00 (UTC)
#   sin-cn.der   subject "O=Sin nombre comun" (no common name), valid
#                2020-06-04 18:00:00 to 2021-06-18 18:00:00
#   ed25519.der  an Ed25519 certificate: the system's store takes it, our
#                decoder refuses its signature algorithm
#   grande.der   an RSA certificate of more than 65,536 octets (one large
#                private extension)
#
# Keys are made on the spot and thrown away.
set -euo pipefail
out=${1:?usage: make_store_test_certs.sh OUTDIR}
. "$KWZ_SOURCE_DIR/tools/testlib.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Self-signed with chosen dates: `openssl ca -selfsign` is the one command of
# openssl 3.0 that takes both a start and an end date.
dated() {  # name subject startdate enddate
  mkdir -p db && : > db/index.txt && echo 1000 > db/serial
  cat > ca.cnf <<CNF
[ ca ]
default_ca = this_ca
[ this_ca ]
dir = $work/db
database = \$dir/index.txt
serial = \$dir/serial
new_certs_dir = \$dir
default_md = sha256
policy = policy_any
unique_subject = no
[ policy_any ]
organizationName = optional
commonName = optional
[ req ]
distinguished_name = dn
[ dn ]
CNF
  openssl genrsa -out "$1.key" 2048 2>/dev/null
  openssl req -new -config ca.cnf -key "$1.key" -subj "$2" -out "$1.csr"
  openssl ca -batch -selfsign -notext -preserveDN -config ca.cnf -keyfile "$1.key" \
    -startdate "$3" -enddate "$4" -in "$1.csr" -out "$1.pem" 2>/dev/null
  openssl x509 -in "$1.pem" -outform DER -out "$1.der"
}

dated empresa "/O=Empresa/CN=EMPRESA PRUEBA SL B12345678" 20240305103000Z 20260305230000Z
dated sin-cn "/O=Sin nombre comun" 20200604180000Z 20210618180000Z

openssl req -x509 -newkey ed25519 -nodes -keyout ed25519.key -subj "/CN=ED25519 PRUEBA" -days 365 \
  -outform DER -out ed25519.der 2>/dev/null

python3 - > grande.cnf <<'PY'
print("[ req ]\ndistinguished_name = dn\nx509_extensions = big\nprompt = no")
print("[ dn ]\nCN = GRANDE PRUEBA")
print("[ big ]\n1.3.6.1.4.1.99999.1 = ASN1:FORMAT:HEX,OCTETSTRING:" + "AB" * 70000)
PY
openssl req -x509 -newkey rsa:2048 -nodes -keyout grande.key -config grande.cnf -days 365 \
  -outform DER -out grande.der 2>/dev/null

mkdir -p "$out"
for name in empresa sin-cn ed25519 grande; do
  check "$name.der made" test -s "$name.der"
  cp "$name.der" "$out/"
done
check "grande.der is longer than 65,536 octets" test "$(stat -c %s grande.der)" -gt 65536
finish
