#!/usr/bin/env bash
# Time-stamps: the engine asks an authority of our own on the loopback
# (openssl ts -reply behind tsa_server.py, started and stopped here) for a
# token over each signature, and a verification judges the signer's
# certificate at the token's time. Tokens of any time or signer are made by
# stamp_cms.py. The test's authority, its time-stamping certificates and
# the signers judged at a past time come from a CA made here under the demo
# root, whose CRL is made here too. Needs the demo PKI (fixture).
set -u
. "$KWZ_SOURCE_DIR/tools/testlib.sh"
pki=$KWZ_BINARY_DIR/pki
here=$KWZ_SOURCE_DIR/tests/taxagency/engine
enter_work_dir time-stamp
win() { echo "Z:$work/$1"; }
driver() { "$KWZ_WINE" "$KWZ_BINARY_DIR/bin/kwz-engine-driver.exe" "$@"; }
has() { [[ "$1" == *"$2"* ]]; }
now_ms() { date +%s%3N; }
stamp() { date -u -d "@$1" +%Y%m%d%H%M%SZ; }  # seconds since 1970 as GeneralizedTime

servers=()
cleanup() {
  for pid in "${servers[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
}
trap cleanup EXIT

head -c 30000 /dev/urandom > doc.bin

# Every certificate made here starts when the demo root does, so that a
# past moment (the root's first seconds) can be a token's time: the root
# is valid then, the signer that has since expired too.
root_start=$(date -u -d "$(openssl x509 -in "$pki/demo-ca.pem" -noout -startdate | cut -d= -f2)" +%s)
while [ $(($(date +%s) - root_start)) -lt 6 ]; do sleep 1; done
start=$(stamp "$root_start")
later=$(stamp $((root_start + 400 * 86400)))

# ca NAME CERT KEY: an openssl ca set-up issuing with CERT and KEY.
ca() {
  mkdir -p "$1.db" && : > "$1.db/index.txt" && echo 01 > "$1.db/crlnumber" && openssl rand -hex 8 > "$1.db/serial"
  cat > "$1.cnf" <<CNF
[ ca ]
default_ca = this_ca
[ this_ca ]
database = $work/$1.db/index.txt
serial = $work/$1.db/serial
crlnumber = $work/$1.db/crlnumber
new_certs_dir = $work/$1.db
certificate = $2
private_key = $3
default_md = sha256
default_crl_days = 30
policy = any
unique_subject = no
[ any ]
commonName = supplied
CNF
}
# issue NAME SUBJECT CA ENDDATE EXTENSIONS...: NAME.pem/.der/.key.pem,
# valid from the root's start.
issue() {
  local name=$1 subject=$2 issuer=$3 end=$4; shift 4
  openssl req -newkey rsa:2048 -nodes -keyout "$name.key.pem" -subj "$subject" -out "$name.csr" 2>/dev/null
  printf '%s\n' "subjectKeyIdentifier = hash" "authorityKeyIdentifier = keyid" "$@" > "$name.ext"
  openssl ca -batch -notext -preserveDN -config "$issuer.cnf" -extfile "$name.ext" -startdate "$start" \
    -enddate "$end" -in "$name.csr" -out "$name.pem" 2>"$name.err"
  openssl x509 -in "$name.pem" -outform DER -out "$name.der"
}
ca demo "$pki/demo-ca.pem" "$pki/demo-ca.key.pem"
issue test-ca "/C=ES/O=KWZ PRUEBAS/CN=KWZ CA SELLOS PRUEBAS" demo "$later" \
  "basicConstraints = critical, CA:true" "keyUsage = critical, keyCertSign, cRLSign" \
  "crlDistributionPoints = URI:file:///C:/kwz-pki/demo-ca.crl"
ca test "$work/test-ca.pem" "$work/test-ca.key.pem"
test_crl="crlDistributionPoints = URI:file:///Z:$work/test-ca.crl"
issue tsa "/C=ES/O=KWZ PRUEBAS/CN=KWZ SELLO DE TIEMPO PRUEBAS" test "$later" \
  "basicConstraints = critical, CA:false" "keyUsage = critical, digitalSignature" \
  "extendedKeyUsage = critical, timeStamping" "$test_crl"
issue no-eku "/C=ES/O=KWZ PRUEBAS/CN=KWZ SIN USO DE SELLADO" test "$later" \
  "basicConstraints = critical, CA:false" "keyUsage = critical, digitalSignature" "$test_crl"
user=("basicConstraints = critical, CA:false" "keyUsage = critical, digitalSignature, nonRepudiation")
issue expired "/C=ES/serialNumber=IDCES-13131313V/CN=CADUCADO TRAS SELLAR - NIF 13131313V" demo \
  "$(stamp $(($(date +%s) - 2)))" "${user[@]}" "crlDistributionPoints = URI:file:///C:/kwz-pki/demo-ca.crl"
for who in superseded compromised; do
  issue "$who" "/C=ES/serialNumber=IDCES-14141414T/CN=REVOCADO $who - NIF 14141414T" test "$later" \
    "${user[@]}" "$test_crl"
done
# Revoked one second after the root's start: after a token of its first
# second, before a token of now. Once superseded, once for key compromise.
revoke() {  # NAME REASON
  openssl ca -config test.cnf -revoke "$1.pem" -crl_reason "$2" 2>/dev/null
  local serial; serial=$(openssl x509 -in "$1.pem" -noout -serial | cut -d= -f2)
  awk -F'\t' -v OFS='\t' -v s="$serial" -v t="$(date -u -d "@$((root_start + 1))" +%y%m%d%H%M%SZ)" \
    '$4 == s { split($3, r, ","); $3 = t "," r[2] } 1' test.db/index.txt > index.new && mv index.new test.db/index.txt
}
revoke superseded superseded
revoke compromised keyCompromise
openssl ca -batch -config test.cnf -gencrl -out test-ca.crl.pem 2>/dev/null
openssl crl -in test-ca.crl.pem -outform DER -out test-ca.crl

# The authority: openssl ts -reply with the test's time-stamping certificate.
echo 01 > tsa-serial
cat > tsa.cnf <<CNF
[ tsa ]
default_tsa = this_tsa
[ this_tsa ]
serial = $work/tsa-serial
signer_cert = $work/tsa.pem
certs = $work/test-ca.pem
signer_key = $work/tsa.key.pem
signer_digest = sha256
default_policy = 1.2.3.4.1
digests = sha256
accuracy = secs:1
ordering = no
tsa_name = yes
ess_cert_id_chain = no
ess_cert_id_alg = sha256
CNF
# authority NAME [MODE]: tsa_server.py started on a free port; sets url.
authority() {
  python3 "$here/tsa_server.py" "$1.port" tsa.cnf ${2:+"$2"} 2>"$1.log" &
  servers+=($!)
  for _ in $(seq 100); do [ -s "$1.port" ] && break; sleep 0.1; done
  url="http://127.0.0.1:$(cat "$1.port")/sello"
}
authority tsa
tsa_url=$url
# An authority that accepts connections and never answers.
silent_port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -c '
import socket, sys, time
s = socket.socket(); s.bind(("127.0.0.1", int(sys.argv[1]))); s.listen(64); time.sleep(120)' "$silent_port" &
servers+=($!)

# Signed and stamped by the engine, then verified.
answer=$(driver firma "$(win doc.bin)" 12345678Z "$(win stamped.kwz)" "$tsa_url")
check "signing with an authority: 00" test "${answer:0:2}" = 00
[ "${answer:0:2}" = 00 ] || echo "  signing: $answer" >&2
check "signing: the answer names the time-stamp" has "$answer" "Sellada el"
answer=$(driver verifica "$(win stamped.kwz)" "$(win stamped.out)")
check "stamped file verified: 00" test "${answer:0:2}" = 00
[ "${answer:0:2}" = 00 ] || echo "  verifying: $answer" >&2
check "verifying: the answer says when and by whom" has "$answer" "por KWZ SELLO DE TIEMPO PRUEBAS"
check "verifying: the document comes back" cmp -s stamped.out doc.bin

# openssl reads the stamped file as a signed file, and its token as a token
# over the signature.
tr -d '\r' < stamped.kwz | base64 -d > stamped.der
check "openssl cms -verify reads the stamped file" sh -c \
  "openssl cms -verify -binary -inform DER -in stamped.der -CAfile '$pki/demo-ca.pem' -out stamped.openssl 2>/dev/null && cmp -s stamped.openssl doc.bin"
check "the stamped file is DER: no indefinite length" sh -c \
  "! openssl asn1parse -inform DER -in stamped.der | grep -q 'l=inf'"
python3 "$here/extract_time_stamp.py" stamped.der signature.bin token.der
check "openssl ts -verify accepts the token over the signature" sh -c \
  "openssl ts -verify -data signature.bin -in token.der -token_in -CAfile '$pki/demo-ca.pem' -untrusted test-ca.pem >ts-verify.log 2>&1"

# An authority that never answers: the answer within the network time,
# nothing written.
started=$(now_ms)
answer=$(driver firma "$(win doc.bin)" 12345678Z "$(win silent.kwz)" "http://127.0.0.1:$silent_port/" 3000)
took=$(($(now_ms) - started))
check "silent authority: 14" test "${answer:0:2}" = 14
check "silent authority: within the network time ($took ms)" test "$took" -lt 8000
check "silent authority: nothing written" test ! -e silent.kwz
answer=$(driver firma "$(win doc.bin)" 12345678Z "$(win no-time.kwz)" "http://127.0.0.1:$silent_port" 0)
check "no network time left: 14, nothing written" sh -c "test '${answer:0:2}' = 14 && test ! -e no-time.kwz"
# Authorities that answer wrongly: a refusal, and a good token of an
# earlier request (another imprint and nonce).
authority refusing reject
answer=$(driver firma "$(win doc.bin)" 12345678Z "$(win refused.kwz)" "$url")
check "an authority that refuses: 14, nothing written" sh -c "test '${answer:0:2}' = 14 && test ! -e refused.kwz"
check "an authority that refuses: the answer says so" has "$answer" "ha denegado"
authority replaying "replay:$work/reply-1.tsr"
answer=$(driver firma "$(win doc.bin)" 12345678Z "$(win replayed.kwz)" "$url")
check "a token of another request: 14, nothing written" sh -c "test '${answer:0:2}' = 14 && test ! -e replayed.kwz"
check "a token of another request: the answer says so" has "$answer" "otra firma"

# Tokens made here: name | signer | token's signer | token's time | imprint | code | a part of the answer
now=$(stamp "$(date +%s)")
first=$(stamp "$root_start")
while IFS='|' read -r name who by at imprint code part; do
  [ -z "$name" ] && continue
  signer_der=$who.der signer_key=$who.key.pem
  [ -f "$signer_der" ] || { signer_der=$pki/$who.der; signer_key=$pki/$who.key.pem; }
  python3 "$here/stamp_cms.py" "$name.der" doc.bin "$signer_der" "$signer_key" "$by.der" "$by.key.pem" \
    "${!at}" "$imprint" test-ca.der && base64 "$name.der" > "$name.kwz"
  answer=$(driver verifica "$(win "$name.kwz")" "$(win "$name.out")")
  check "$name: $code" test "${answer:0:2}" = "$code"
  [ "${answer:0:2}" = "$code" ] || echo "  $name: $answer" >&2
  [ -n "$part" ] && check "$name: the answer says \"$part\"" has "$answer" "$part"
  [ "$code" = 00 ] || check "$name: nothing written" test ! -e "$name.out"
done <<'TABLE'
a signer valid now|persona|tsa|now|own|00|Sellada el
an expired signer, stamped before its expiry|expired|tsa|first|own|00|Sellada el
an expired signer, stamped after its expiry|expired|tsa|now|own|25|
a token over another signature|persona|tsa|now|other|33|otra firma
a token signed without the time-stamping usage|persona|no-eku|now|own|33|no es de sellado
revoked (superseded) after the token|superseded|tsa|first|own|00|Sellada el
revoked (superseded) before the token|superseded|tsa|now|own|26|
revoked for key compromise after the token|compromised|tsa|first|own|26|
TABLE
# Without a token, today's rule: the expired signer fails.
python3 "$here/make_cms.py" plain-expired.der doc.bin "expired.der,expired.key.pem,data,good" &&
  base64 plain-expired.der > plain-expired.kwz
answer=$(driver verifica "$(win plain-expired.kwz)" "$(win plain-expired.out)")
check "an expired signer without a token: 25" test "${answer:0:2}" = 25

# kwz-cli: a batch asks for one token per file, and the JSON of a
# verification says when and by whom each was stamped.
cli=$KWZ_BINARY_DIR/bin/kwz-cli.exe
trap 'cleanup; "$KWZ_WINE" "$cli" desregistrar >/dev/null 2>&1' EXIT
"$KWZ_WINE" "$cli" registrar >/dev/null
mkdir batch && cp doc.bin batch/uno.bin && cp doc.bin batch/dos.bin
replies_before=$(ls reply-*.tsr | wc -l)
"$KWZ_WINE" "$cli" firmar --cif 12345678Z --sello "$tsa_url" --quiet batch/uno.bin batch/dos.bin > batch-sign.out 2>&1
check "kwz-cli firmar --sello: both files signed" \
  test "$(cut -c1-2 batch-sign.out | tr -d '\r' | tr '\n' ' ')" = "00 00 "
check "kwz-cli firmar --sello: one token asked for per file" \
  test "$(($(ls reply-*.tsr | wc -l) - replies_before))" = 2
"$KWZ_WINE" "$cli" verificar --json --quiet --dir batch batch/uno.bin.kwz batch/dos.bin.kwz > batch.json 2>/dev/null
check "kwz-cli --json: the token's time and authority" python3 -c '
import json, sys
for line in open(sys.argv[1], encoding="utf-8"):
    o = json.loads(line)
    sello = o["firmantes"][0]["sello"]
    assert o["codigo"] == "00" and sello["autoridad"] == "KWZ SELLO DE TIEMPO PRUEBAS", o
    assert len(sello["fecha"]) == 20 and sello["fecha"].endswith("Z"), o' batch.json
"$KWZ_WINE" "$cli" firmar --cif 12345678Z --sello "http://127.0.0.1:$silent_port/" --quiet batch/uno.bin \
  > batch-silent.out 2>&1
check "kwz-cli firmar --sello, an authority that never answers: 14" test "$(cut -c1-2 batch-silent.out)" = 14

finish
