#!/usr/bin/env bash
# Revocation asked of OCSP responders on the loopback (openssl ocsp,
# started and stopped here) before the CRLs: a good answer, a revoked one,
# an unknown one, one signed by a key the issuer never certified, a
# responder that never answers; and an answer kept by a batch until its
# nextUpdate. The certificates name a CRL that never exists, so a verdict
# of 00 or 26 can only come from the responder. Needs the demo PKI (fixture).
set -u
. "$KWZ_SOURCE_DIR/tools/testlib.sh"
pki=$KWZ_BINARY_DIR/pki
enter_work_dir ocsp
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
# user NAME SERIAL RESPONDER-URL [CRL-URL]: a certificate of the demo
# authority that names the responder and a CRL (by default one that never
# exists); NAME.kwz signed by it.
user() {
  openssl req -newkey rsa:2048 -nodes -keyout "$1.key" -subj "/C=ES/serialNumber=IDCES-99999999R/CN=PRUEBA OCSP $1" \
    -out "$1.csr" 2>/dev/null
  printf '%s\n' "basicConstraints=critical,CA:false" "keyUsage=critical,digitalSignature,nonRepudiation" \
    "authorityInfoAccess=OCSP;URI:$3" "crlDistributionPoints=URI:${4:-file:///Z:$work/no-existe.crl}" >"$1.ext"
  openssl x509 -req -in "$1.csr" -CA "$pki/demo-ca.pem" -CAkey "$pki/demo-ca.key.pem" -set_serial "0x$2" -days 30 \
    -sha256 -extfile "$1.ext" -out "$1.pem" 2>/dev/null
  openssl cms -sign -nodetach -binary -md sha256 -outform DER -in doc.bin -signer "$1.pem" -inkey "$1.key" \
    -out "$1.der" && base64 "$1.der" >"$1.kwz"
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
