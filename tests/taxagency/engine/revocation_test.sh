#!/usr/bin/env bash
# Revocation asked of OCSP responders on the loopback (openssl ocsp,
# started and stopped here) before the CRLs: a good answer, a revoked one,
# an unknown one, one signed by a key the issuer never certified, a
# responder that never answers; and an answer kept by a batch until its
# nextUpdate. Those certificates name a CRL that never exists, so a verdict
# of 00 or 26 can only come from the responder. Then CRLs that speak for a
# part of their authority's certificates only, and delta CRLs. Needs the
# demo PKI (fixture).
set -u
. "$KWZ_SOURCE_DIR/tools/testlib.sh"
pki=$KWZ_BINARY_DIR/pki
enter_work_dir revocation
win() { echo "Z:$work/$1"; }
driver() { "$KWZ_WINE" "$KWZ_BINARY_DIR/bin/kwz-engine-driver.exe" "$@"; }
now_ms() { date +%s%3N; }

servers=()
cleanup() {
  for pid in "${servers[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
}
trap cleanup EXIT
free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
wait_for_port() {
  for _ in $(seq 100); do
    python3 -c 'import socket, sys; socket.create_connection(("127.0.0.1", int(sys.argv[1])), 1)' "$1" 2>/dev/null &&
      return 0
    sleep 0.1
  done
  return 1
}
# responder INDEX SIGNER KEY [options...]: an openssl ocsp server; sets port.
responder() {
  local index=$1 signer=$2 key=$3; shift 3
  port=$(free_port)
  openssl ocsp -index "$index" -port "$port" -CA "$pki/demo-ca.pem" -rsigner "$signer" -rkey "$key" \
    -rmd sha256 -ignore_err "$@" >"responder-$port.log" 2>&1 &
  servers+=($!)
  # Ready once it says so (a probing connection without a request would
  # count as a client).
  for _ in $(seq 100); do
    grep -q "waiting for OCSP client connections" "responder-$port.log" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

head -c 50000 /dev/urandom > doc.bin
# signer NAME SERIAL CA-CERT CA-KEY EXTENSION...: a signing certificate of
# that authority with those extensions, and NAME.kwz signed by it (the
# authority's certificate carried along).
signer() {
  local name=$1 serial=$2 ca=$3 cakey=$4; shift 4
  openssl req -newkey rsa:2048 -nodes -keyout "$name.key" \
    -subj "/C=ES/serialNumber=IDCES-99999999R/CN=PRUEBA REVOCACION $name" -out "$name.csr" 2>/dev/null
  printf '%s\n' "basicConstraints=critical,CA:false" "keyUsage=critical,digitalSignature,nonRepudiation" "$@" \
    >"$name.ext"
  openssl x509 -req -in "$name.csr" -CA "$ca" -CAkey "$cakey" -set_serial "0x$serial" -days 30 -sha256 \
    -extfile "$name.ext" -out "$name.pem" 2>/dev/null
  openssl cms -sign -nodetach -binary -md sha256 -outform DER -in doc.bin -signer "$name.pem" -inkey "$name.key" \
    -certfile "$ca" -out "$name.der" && base64 "$name.der" >"$name.kwz"
}
# user NAME SERIAL RESPONDER-URL [CRL-URL]: a signer of the demo authority
# that names the responder and a CRL (by default one that never exists).
user() {
  signer "$1" "$2" "$pki/demo-ca.pem" "$pki/demo-ca.key.pem" "authorityInfoAccess=OCSP;URI:$3" \
    "crlDistributionPoints=URI:${4:-file:///Z:$work/no-existe.crl}"
}
expiry=$(date -u -d '+30 days' +%y%m%d%H%M%SZ)
revoked_at=$(date -u -d '-1 day' +%y%m%d%H%M%SZ)
printf 'V\t%s\t\t7A0C5001\tunknown\t/CN=good\n' "$expiry" > index.txt
printf 'R\t%s\t%s,keyCompromise\t7A0C5002\tunknown\t/CN=revoked\n' "$expiry" "$revoked_at" >> index.txt

# The demo authority answers for itself; another key answers as if it were it.
responder index.txt "$pki/demo-ca.pem" "$pki/demo-ca.key.pem" -nmin 10
own=http://127.0.0.1:$port
openssl req -x509 -newkey rsa:2048 -nodes -keyout impostor.key -subj "/C=ES/O=KWZ DEMO/CN=KWZ DEMO CA RAIZ" \
  -days 30 -out impostor.pem 2>/dev/null
responder index.txt impostor.pem impostor.key
impostor=http://127.0.0.1:$port
# A responder that accepts connections and never answers.
silent_port=$(free_port)
python3 -c '
import socket, sys, time
s = socket.socket(); s.bind(("127.0.0.1", int(sys.argv[1]))); s.listen(64); time.sleep(120)' "$silent_port" &
servers+=($!)
wait_for_port "$silent_port"

user good 7A0C5001 "$own"
user revoked 7A0C5002 "$own"
user unknown 7A0C5003 "$own"
user impostor 7A0C5001 "$impostor"
user silent 7A0C5001 "http://127.0.0.1:$silent_port"
user unknown-with-crl 7A0C5004 "$own" file:///C:/kwz-pki/demo-ca.crl

while IFS='|' read -r name code; do
  answer=$(driver verifica "$(win "$name.kwz")" "$(win "$name.out")" 3000)
  check "$name: $code" test "${answer:0:2}" = "$code"
  [ "${answer:0:2}" = "$code" ] || echo "  $name: $answer" >&2
done <<'TABLE'
good|00
revoked|26
unknown|27
impostor|27
unknown-with-crl|00
TABLE
check "good: the document comes back" cmp -s good.out doc.bin
check "revoked: nothing written" test ! -e revoked.out

start=$(now_ms)
answer=$(driver verifica "$(win silent.kwz)" "$(win silent.out)" 3000)
took=$(($(now_ms) - start))
check "silent responder: 27" test "${answer:0:2}" = 27
check "silent responder: within the network time ($took ms)" test "$took" -lt 8000

# An authority under the demo root whose CRLs are made here: partitioned
# ones (an issuing distribution point), and a base list with a delta.
openssl req -newkey rsa:2048 -nodes -keyout part-ca.key -subj "/C=ES/O=KWZ PRUEBAS/CN=KWZ CA PARTICIONES" \
  -out part-ca.csr 2>/dev/null
printf '%s\n' "basicConstraints=critical,CA:true" "keyUsage=critical,keyCertSign,cRLSign" \
  "subjectKeyIdentifier=hash" "crlDistributionPoints=URI:file:///C:/kwz-pki/demo-ca.crl" >part-ca.ext
openssl x509 -req -in part-ca.csr -CA "$pki/demo-ca.pem" -CAkey "$pki/demo-ca.key.pem" -set_serial 0x7A0C5100 \
  -days 30 -sha256 -extfile part-ca.ext -out part-ca.pem 2>/dev/null
crl_url() { echo "file:///Z:$work/$1.crl"; }
# part_user NAME SERIAL CRL: a signer of part-ca naming CRL.crl.
part_user() { signer "$1" "$2" part-ca.pem part-ca.key "crlDistributionPoints=URI:$(crl_url "$3")"; }
: >none.txt
printf 'R\t%s\t%s,keyCompromise\t7A0C5201\tunknown\t/CN=revoked\n' "$expiry" "$revoked_at" >one.txt
cat >part-ca.cnf <<CNF
[ ca ]
default_ca = this_ca
[ this_ca ]
certificate = $work/part-ca.pem
private_key = $work/part-ca.key
crlnumber = $work/crlnumber
default_md = sha256
default_crl_days = 30
[ part1 ]
issuingDistributionPoint = critical, @part1_name
[ part1_name ]
fullname = URI:$(crl_url part1)
[ part3 ]
issuingDistributionPoint = critical, @part3_name
[ part3_name ]
fullname = URI:$(crl_url part3)
[ only_ca ]
issuingDistributionPoint = critical, @only_ca_name
[ only_ca_name ]
onlyCA = TRUE
[ base ]
freshestCRL = URI:$(crl_url delta)
[ base_without_delta ]
freshestCRL = URI:$(crl_url no-existe-delta)
[ delta ]
# deltaCRLIndicator: builds on the base numbered 0x10 (written as DER: openssl has no name for it)
2.5.29.27 = critical, DER:02:01:10
CNF
# make_crl NAME INDEX EXTENSIONS NUMBER(hex)
make_crl() {
  echo "$4" >crlnumber
  sed "s#^crlnumber = .*#&\ndatabase = $work/$2#" part-ca.cnf >"$1.cnf"
  openssl ca -batch -config "$1.cnf" -gencrl -crlexts "$3" -out "$1.crl.pem" 2>"$1.crl.err"
  openssl crl -in "$1.crl.pem" -outform DER -out "$1.crl"
}
make_crl part1 none.txt part1 01
make_crl part2 none.txt part3 02
make_crl only-ca none.txt only_ca 03
make_crl base none.txt base 10
make_crl delta one.txt delta 11
make_crl base-without-delta none.txt base_without_delta 12
part_user partition-own 7A0C5200 part1
part_user partition-other 7A0C5200 part2
part_user only-ca 7A0C5200 only-ca
part_user delta-revoked 7A0C5201 base
part_user delta-other 7A0C5202 base
part_user delta-missing 7A0C5202 base-without-delta
while IFS='|' read -r name code; do
  answer=$(driver verifica "$(win "$name.kwz")" "$(win "$name.out")" 3000)
  check "CRL, $name: $code" test "${answer:0:2}" = "$code"
  [ "${answer:0:2}" = "$code" ] || echo "  $name: $answer" >&2
done <<'TABLE'
partition-own|00
partition-other|27
only-ca|27
delta-revoked|26
delta-other|00
delta-missing|27
TABLE

# A batch keeps a good answer until its nextUpdate: a responder that answers
# once serves two verifications of the same certificate.
cli=$KWZ_BINARY_DIR/bin/kwz-cli.exe
trap 'cleanup; "$KWZ_WINE" "$cli" desregistrar >/dev/null 2>&1' EXIT
"$KWZ_WINE" "$cli" registrar >/dev/null
responder index.txt "$pki/demo-ca.pem" "$pki/demo-ca.key.pem" -nmin 10 -nrequest 1
user once 7A0C5001 "http://127.0.0.1:$port"
cp once.kwz twice.kwz
mkdir batch
"$KWZ_WINE" "$cli" verificar --quiet --hilos 1 --dir batch once.kwz twice.kwz > batch.out 2>&1
check "batch: the second verification uses the kept answer" \
  test "$(cut -c1-2 batch.out | tr -d '\r' | tr '\n' ' ')" = "00 00 "

finish
