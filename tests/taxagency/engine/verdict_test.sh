#!/usr/bin/env bash
# Files that look signed but must not pass, and files that pass with a word
# of warning: chains the system's policy check refuses, keys that may not
# sign documents, signatures without signed attributes or with odd ones.
# Every certificate here is made by openssl at test time under the demo CA
# (whose CRL is in the prefix), and every file signed by openssl or by
# make_cms.py. Needs the demo PKI in the prefix (fixture).
set -u
. "$KWZ_SOURCE_DIR/tools/testlib.sh"
pki=$KWZ_BINARY_DIR/pki
here=$KWZ_SOURCE_DIR/tests/taxagency/engine
enter_work_dir verdict
win() { echo "Z:$work/$1"; }
driver() { "$KWZ_WINE" "$KWZ_BINARY_DIR/bin/kwz-engine-driver.exe" "$@"; }
has() { [[ "$1" == *"$2"* ]]; }

head -c 20000 /dev/urandom > doc.bin
demo_crl=URI:file:///C:/kwz-pki/demo-ca.crl

# issue NAME SUBJECT CA EXTENSIONS...: a 2048-bit RSA certificate signed by
# CA (demo-ca from the PKI, or one made here), NAME.der / NAME.key.pem.
issue() {
  local name=$1 subject=$2 ca=$3; shift 3
  local cakey=$pki/$ca.key.pem capem=$pki/$ca.pem
  [ -f "$ca.pem" ] && { cakey=$ca.key.pem; capem=$ca.pem; }
  openssl genrsa -out "$name.key.pem" 2048 2>/dev/null
  openssl req -new -key "$name.key.pem" -subj "$subject" -out "$name.csr" 2>/dev/null
  printf '%s\n' "subjectKeyIdentifier = hash" "authorityKeyIdentifier = keyid" "$@" > "$name.ext"
  [ -f "$name.sections" ] && cat "$name.sections" >> "$name.ext"  # sections the extensions name
  openssl x509 -req -in "$name.csr" -CA "$capem" -CAkey "$cakey" -set_serial "0x$(openssl rand -hex 12)" \
    -days 400 -sha256 -extfile "$name.ext" -out "$name.pem" 2>/dev/null
  openssl x509 -in "$name.pem" -outform DER -out "$name.der"
}
user_extensions=("basicConstraints = critical, CA:false" "keyUsage = critical, digitalSignature, nonRepudiation")

# A CA under the demo root whose names exclude "C=ES, O=EXCLUIDA", with a
# CRL of its own (empty) beside the test's files.
printf '%s\n' "[ excluded ]" "C = ES" "O = EXCLUIDA" > constrained-ca.sections
issue constrained-ca "/C=ES/O=KWZ PRUEBAS/CN=KWZ CA CON RESTRICCIONES" demo-ca \
  "basicConstraints = critical, CA:true" "keyUsage = critical, keyCertSign, cRLSign" \
  "crlDistributionPoints = $demo_crl" "nameConstraints = critical, excluded;dirName:excluded"
mkdir -p ca.db && : > ca.db/index.txt && echo 01 > ca.db/crlnumber
cat > ca.cnf <<CNF
[ ca ]
default_ca = this_ca
[ this_ca ]
database = $work/ca.db/index.txt
crlnumber = $work/ca.db/crlnumber
certificate = $work/constrained-ca.pem
private_key = $work/constrained-ca.key.pem
default_md = sha256
default_crl_days = 30
CNF
openssl ca -batch -config ca.cnf -gencrl -out constrained.crl.pem 2>/dev/null
openssl crl -in constrained.crl.pem -outform DER -out constrained.crl
constrained_crl="URI:file:///Z:$work/constrained.crl"

issue permitted "/C=ES/O=PERMITIDA/serialNumber=IDCES-66666666Q/CN=PERMITIDA - NIF 66666666Q" constrained-ca \
  "${user_extensions[@]}" "crlDistributionPoints = $constrained_crl"
issue excluded "/C=ES/O=EXCLUIDA/serialNumber=IDCES-77777777B/CN=EXCLUIDA - NIF 77777777B" constrained-ca \
  "${user_extensions[@]}" "crlDistributionPoints = $constrained_crl"
issue critical-unknown "/C=ES/serialNumber=IDCES-88888888Y/CN=EXTENSION CRITICA - NIF 88888888Y" demo-ca \
  "${user_extensions[@]}" "crlDistributionPoints = $demo_crl" "1.3.6.1.4.1.99999.1 = critical, ASN1:NULL"
issue only-encipher "/C=ES/serialNumber=IDCES-10000001G/CN=SOLO CIFRADO - NIF 10000001G" demo-ca \
  "basicConstraints = critical, CA:false" "keyUsage = critical, keyEncipherment" "crlDistributionPoints = $demo_crl"
issue only-nonrepudiation "/C=ES/serialNumber=IDCES-10000003Y/CN=NO REPUDIO - NIF 10000003Y" demo-ca \
  "basicConstraints = critical, CA:false" "keyUsage = critical, nonRepudiation" "crlDistributionPoints = $demo_crl"
issue tls-client "/C=ES/serialNumber=IDCES-10000005P/CN=CLIENTE TLS - NIF 10000005P" demo-ca \
  "basicConstraints = critical, CA:false" "keyUsage = critical, keyAgreement" "extendedKeyUsage = clientAuth" \
  "crlDistributionPoints = $demo_crl"
issue no-usage "/C=ES/serialNumber=IDCES-10000006D/CN=SIN USO DE CLAVE - NIF 10000006D" demo-ca \
  "basicConstraints = critical, CA:false" "crlDistributionPoints = $demo_crl"

osign() {  # signer output [openssl options...]
  local who=$1 out=$2; shift 2
  local cert=$who.pem key=$who.key.pem
  [ -f "$cert" ] || { cert=$pki/$who.pem; key=$pki/$who.key.pem; }
  openssl cms -sign -nodetach -binary -md sha256 -outform DER -in doc.bin -signer "$cert" -inkey "$key" \
    -out "$out.der" "$@" && base64 "$out.der" > "$out.kwz"
}

# name | signer | openssl options | code | a part of the answer
while IFS='|' read -r name who options code part; do
  [ -z "$name" ] && continue
  # shellcheck disable=SC2086
  osign "$who" "$name" $options
  answer=$(driver verifica "$(win "$name.kwz")" "$(win "$name.out")")
  check "$name: answers $code" test "${answer:0:2}" = "$code"
  [ "${answer:0:2}" = "$code" ] || echo "  $name: $answer" >&2
  [ -n "$part" ] && check "$name: the answer says \"$part\"" has "$answer" "$part"
  if [ "$code" = 00 ]; then
    check "$name: the document comes back" cmp -s "$name.out" doc.bin
  else
    check "$name: nothing written" test ! -e "$name.out"
  fi
done <<'TABLE'
chain: a name the CA may issue|permitted|-certfile constrained-ca.pem|00|66666666Q
chain: a name the CA's constraints exclude|excluded|-certfile constrained-ca.pem|24|
chain: an unknown critical extension|critical-unknown||24|
key usage: only keyEncipherment|only-encipher||32|uso de clave
key usage: only keyAgreement, TLS client|tls-client||32|
key usage: only nonRepudiation|only-nonrepudiation||00|
key usage: no extension at all|no-usage||00|
attributes: none (openssl -noattr)|persona|-noattr|00|Firma sin atributos firmados
attributes: none, key only for enciphering|only-encipher|-noattr|32|
attributes: present|persona||00|Fecha de firma
TABLE

# Signed attributes as a signer may shape them: only the whole, consistent
# set passes.
mcms() {  # output signer...
  local out=$1; shift
  python3 "$here/make_cms.py" "$out.der" doc.bin "$@" && base64 "$out.der" > "$out.kwz"
}
persona="$pki/persona.der,$pki/persona.key.pem"
empresa="$pki/empresa.der,$pki/empresa.key.pem"
while IFS='|' read -r name code part signers; do
  [ -z "$name" ] && continue
  # shellcheck disable=SC2086
  mcms "$name" $signers
  answer=$(driver verifica "$(win "$name.kwz")" "$(win "$name.out")")
  check "$name: answers $code" test "${answer:0:2}" = "$code"
  [ "${answer:0:2}" = "$code" ] || echo "  $name: $answer" >&2
  [ -n "$part" ] && check "$name: the answer says \"$part\"" has "$answer" "$part"
  [ "$code" = 00 ] || check "$name: nothing written" test ! -e "$name.out"
done <<TABLE
attributes made here, all right|00||$persona,data,good
attributes: wrong message digest|22||$persona,data,wrong
attributes: no message digest|20|atributos firmados|$persona,data,none
attributes: no content type|20|atributos firmados|$persona,none,good
attributes: second signer names another content type|20|Firmante|$empresa,data,good $persona,signed-data,good
TABLE

# kwz-cli's JSON names a signature without signed attributes as such.
cli=$KWZ_BINARY_DIR/bin/kwz-cli.exe
trap '"$KWZ_WINE" "$cli" desregistrar >/dev/null 2>&1' EXIT
"$KWZ_WINE" "$cli" registrar >/dev/null
cp "attributes: none (openssl -noattr).kwz" noattr.kwz
"$KWZ_WINE" "$cli" verificar --json --dir . noattr.kwz > noattr.json 2>/dev/null
check "kwz-cli --json: \"atributosFirmados\":false for a signature without them" python3 -c '
import json, sys
o = json.loads(open(sys.argv[1], encoding="utf-8").read())
assert o["codigo"] == "00" and o["firmantes"][0]["atributosFirmados"] is False, o
assert "Firma sin atributos firmados" in o["mensaje"], o' noattr.json

finish
