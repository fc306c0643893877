#!/usr/bin/env bash
# A server on the loopback that accepts connections and never answers,
# started and stopped here, named by certificates made here with openssl:
# verification answers within its network time whatever the certificates
# ask it to fetch. And a run killed while it waits leaves no temporary file
# and the old destination as it was. Needs the demo PKI (fixture).
set -u
. "$KWZ_SOURCE_DIR/tools/testlib.sh"
pki=$KWZ_BINARY_DIR/pki
enter_work_dir network-and-kill
win() { echo "Z:$work/$1"; }
driver() { "$KWZ_WINE" "$KWZ_BINARY_DIR/bin/kwz-engine-driver.exe" "$@"; }
has() { [[ "$1" == *"$2"* ]]; }
now_ms() { date +%s%3N; }

# The silent server: a free port of 127.0.0.1, a backlog the system fills
# with completed connections, nothing ever read or written; it stops by
# itself after two minutes at the latest, and at the end of the test.
python3 - "$work/port" <<'PY' &
import socket, sys, time
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(64)
open(sys.argv[1] + ".tmp", "w").write(str(s.getsockname()[1]))
__import__("os").rename(sys.argv[1] + ".tmp", sys.argv[1])
time.sleep(120)
PY
server=$!
driver_pid=
cleanup() {
  [ -n "$driver_pid" ] && kill "$driver_pid" 2>/dev/null
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
}
trap cleanup EXIT
for _ in $(seq 100); do [ -s port ] && break; sleep 0.1; done
url=http://127.0.0.1:$(cat port)

head -c 200000 /dev/urandom > doc.bin
# user NAME CA-CERT CA-KEY EXTENSION: a certificate for NIF 99999999R.
user() {
  openssl req -newkey rsa:2048 -nodes -keyout "$1.key" -subj "/CN=PRUEBA RED $1 - NIF 99999999R" -out "$1.csr" 2>/dev/null
  printf '%s\n' "[u]" "basicConstraints=critical,CA:false" "keyUsage=critical,digitalSignature,nonRepudiation" "$4" >"$1.cnf"
  openssl x509 -req -in "$1.csr" -CA "$2" -CAkey "$3" -CAcreateserial -days 30 -extfile "$1.cnf" -extensions u \
    -out "$1.pem" 2>/dev/null
  openssl cms -sign -nodetach -binary -md sha256 -outform DER -in doc.bin -signer "$1.pem" -inkey "$1.key" \
    -out "$1.der" && base64 "$1.der" >"$1.kwz"
}
# Under an authority nobody here has, which the certificate says to fetch
# from the silent server.
openssl req -x509 -newkey rsa:2048 -nodes -keyout other-ca.key -subj "/CN=KWZ CA DESCONOCIDA" -days 30 \
  -out other-ca.pem 2>/dev/null
user aia other-ca.pem other-ca.key "authorityInfoAccess=caIssuers;URI:$url/ca.crt"
# Under the trusted demo authority, with three revocation lists on the
# silent server.
user crl "$pki/demo-ca.pem" "$pki/demo-ca.key.pem" \
  "crlDistributionPoints=URI:$url/1.crl,URI:$url/2.crl,URI:$url/3.crl"

start=$(now_ms)
answer=$(driver verifica "$(win aia.kwz)" "$(win aia.out)")
took=$(($(now_ms) - start))
check "issuer to fetch from a silent server: 24" test "${answer:0:2}" = 24
check "issuer to fetch from a silent server: no wait for it ($took ms)" test "$took" -lt 10000

start=$(now_ms)
answer=$(driver verifica "$(win crl.kwz)" "$(win crl.out)" 3000)
took=$(($(now_ms) - start))
check "three CRLs on a silent server: 27" test "${answer:0:2}" = 27
check "three CRLs on a silent server: one network time for all ($took ms)" test "$took" -lt 8000
check "three CRLs on a silent server: no output" test ! -e crl.out

# Killed while it waits for the network, with the document already in the
# temporary file.
echo anterior >killed.out
"$KWZ_WINE" "$KWZ_BINARY_DIR/bin/kwz-engine-driver.exe" verifica "$(win crl.kwz)" "$(win killed.out)" 60000 \
  >/dev/null 2>&1 &
driver_pid=$!
temporary=
for _ in $(seq 200); do
  temporary=$(ls -A | grep -E '^~kwz[0-9a-f]{16}\.tmp$' | head -1)
  [ -n "$temporary" ] && break
  sleep 0.1
done
check "killed run: the temporary file is there while it waits" test -n "$temporary"
# The Windows program is the child of the runner script started above.
program=$(pgrep -P "$driver_pid" | head -1)
check "killed run: the program is found" test -n "$program"
[ -n "$program" ] && kill -9 "$program"
wait "$driver_pid" 2>/dev/null
driver_pid=
for _ in $(seq 100); do
  [ -z "$(ls -A | grep -E '^~kwz')" ] && break
  sleep 0.1
done
check "killed run: no temporary file left" test -z "$(ls -A | grep -E '^~kwz')"
check "killed run: the old destination is as it was" test "$(cat killed.out)" = anterior

finish
