#!/usr/bin/env bash
# kwz-cli batches under Wine, each one process: a table of batch cases (all
# good, one damaged in the middle, one missing, the expected NIF right and
# wrong, the destination folder missing, two files for one destination) with
# names in accents, emoji and spaces, every JSON line read back by Python's
# json module, and the exit statuses; many files on several workers answered
# in the order given. Then one object's cache across time (--hilos 1):
# one batch fed through a pipe sees a CRL with a short nextUpdate replaced by
# one that revokes the signer, and an intermediate authority expire. Needs
# the demo PKI (fixture); registers aeatfact.dll and leaves it unregistered.
set -u
. "$KWZ_SOURCE_DIR/tools/testlib.sh"
enter_work_dir kwz-cli-batch
cli=$KWZ_BINARY_DIR/bin/kwz-cli.exe
pki=$KWZ_BINARY_DIR/pki
reader_pid=
cleanup() {
  [ -n "$reader_pid" ] && kill "$reader_pid" 2>/dev/null
  "$KWZ_WINE" "$cli" desregistrar >/dev/null 2>&1
}
trap cleanup EXIT
"$KWZ_WINE" "$cli" registrar >/dev/null

# Runs kwz-cli in the work folder (Wine's current folder is it as well);
# sets rc, and leaves the output in out and err.
run() {
  "$KWZ_WINE" "$cli" "$@" >out 2>err
  rc=$?
}
# One line per JSON object of FILE: code, file -> destination [signers' CIF/NIF].
summary() {
  python3 - "$1" <<'PY'
import json, sys
for line in open(sys.argv[1], encoding="utf-8"):
    o = json.loads(line)
    signers = ",".join(s["cifNif"] for s in o["firmantes"]) if "firmantes" in o else "-"
    print(f'{o["codigo"]} {o["fichero"]} -> {o["destino"]} [{signers}]')
PY
}
# Every object of FILE has exactly the documented members with their types,
# and its signers their fields, dates in ISO 8601.
well_formed() {
  python3 - "$1" <<'PY'
import json, re, sys
lines = open(sys.argv[1], encoding="utf-8", newline="").read().split("\r\n")
assert lines[-1] == "" and all(lines[:-1]), "one object a line, CR LF after each"
for line in lines[:-1]:
    o = json.loads(line)
    assert set(o) == {"fichero", "destino", "codigo", "correcto", "mensaje", "firmantes"}, o
    assert o["correcto"] is (o["codigo"] == "00") and len(o["codigo"]) == 2, o
    assert isinstance(o["mensaje"], str) and o["mensaje"], o
    assert bool(o["firmantes"]) == o["correcto"], o
    for s in o["firmantes"]:
        assert set(s) - {"fechaFirma"} == {"titular", "cifNif", "emisor", "numeroSerie", "validoHasta",
                                           "atributosFirmados"}, s
        assert s["atributosFirmados"] is True, s  # every file here is signed with them
        assert re.fullmatch(r"\d{4}-\d\d-\d\d", s["validoHasta"]), s
        assert re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ", s["fechaFirma"]), s
        assert re.fullmatch(r"[0-9A-F]+", s["numeroSerie"]) and s["titular"] and s["emisor"], s
PY
}

# Signing: three documents, one a report, with names beyond ASCII.
names=("factura ñ 1.pdf" "informe 😀 2.fp3" "nota  3.txt")
for n in "${names[@]}"; do printf 'Documento %s\r\n' "$n" >"$n"; done
run firmar --cif B12345674 --json "${names[@]}"
check "firmar: exit 0" test "$rc" = 0
check "firmar: one object per file, destinations by the window's rule" test "$(summary out)" = "$(cat <<'TXT'
00 factura ñ 1.pdf -> factura ñ 1.pdf.kwz [B12345674]
00 informe 😀 2.fp3 -> informe 😀 2.fp3kwz [B12345674]
00 nota  3.txt -> nota  3.txt.kwz [B12345674]
TXT
)"
check "firmar: JSON well formed" well_formed out
check "firmar: progress and summary on a non-terminal stderr: the summary only" \
  test "$(tr -d '\r' <err)" = "Firmados 3 de 3 ficheros."
signed=("factura ñ 1.pdf.kwz" "informe 😀 2.fp3kwz" "nota  3.txt.kwz")

# A damaged copy (cut in half) and one that is not there.
head -c 900 "${signed[1]}" >"dañado.kwz"
mkdir -p copia && cp "${signed[0]}" copia/
case_number=0
while IFS='|' read -r name exit_status options files expected; do
  dir=out-$((++case_number))
  mkdir -p "$dir"
  [ "$name" = "destination folder missing" ] && rmdir "$dir"
  # An earlier document where the damaged one would go: it must survive.
  [ -d "$dir" ] && echo anterior >"$dir/dañado"
  eval "files=($files)"
  # shellcheck disable=SC2086
  run verificar --json $options --dir "$dir" "${files[@]}"
  check "$name: exit $exit_status" test "$rc" = "$exit_status"
  check "$name: one line per file" test "$(summary out)" = "$(printf '%b' "${expected//@/$dir}")"
  check "$name: JSON well formed" well_formed out
  if [ -d "$dir" ]; then
    written=$(cd "$dir" && ls | LC_ALL=C sort | tr '\n' '|')
    wanted=$(grep '^00' <(summary out) | sed 's/.* -> [^\\]*\\\(.*\) \[.*/\1/' | cat - <(echo dañado) |
      LC_ALL=C sort | tr '\n' '|')
    check "$name: only the good files written, no temporary left" test "$written" = "$wanted"
    check "$name: the earlier document stays byte for byte" test "$(cat "$dir/dañado")" = anterior
  fi
done <<'CASES'
all good|0||"${signed[@]}"|00 factura ñ 1.pdf.kwz -> @\\factura ñ 1.pdf [B12345674]\n00 informe 😀 2.fp3kwz -> @\\informe 😀 2.fp3 [B12345674]\n00 nota  3.txt.kwz -> @\\nota  3.txt [B12345674]
one damaged in the middle|1||"${signed[0]}" dañado.kwz "${signed[2]}"|00 factura ñ 1.pdf.kwz -> @\\factura ñ 1.pdf [B12345674]\n20 dañado.kwz -> @\\dañado []\n00 nota  3.txt.kwz -> @\\nota  3.txt [B12345674]
one missing|1||"${signed[0]}" "no existe.kwz" "${signed[2]}"|00 factura ñ 1.pdf.kwz -> @\\factura ñ 1.pdf [B12345674]\n02 no existe.kwz -> @\\no existe []\n00 nota  3.txt.kwz -> @\\nota  3.txt [B12345674]
expected NIF right|0|--nif b-12345674|"${signed[0]}" "${signed[1]}"|00 factura ñ 1.pdf.kwz -> @\\factura ñ 1.pdf [B12345674]\n00 informe 😀 2.fp3kwz -> @\\informe 😀 2.fp3 [B12345674]
expected NIF wrong|1|--nif 12345678Z|"${signed[0]}" "${signed[1]}"|31 factura ñ 1.pdf.kwz -> @\\factura ñ 1.pdf []\n31 informe 😀 2.fp3kwz -> @\\informe 😀 2.fp3 []
two files for one destination|1||"${signed[0]}" "copia/${signed[0]}"|00 factura ñ 1.pdf.kwz -> @\\factura ñ 1.pdf [B12345674]\n05 copia/factura ñ 1.pdf.kwz -> @\\factura ñ 1.pdf []
destination folder missing|2||"${signed[0]}"|
CASES
check "destination folder missing: says so" grep -q 'la carpeta de destino "out-7" no existe' err
for i in 0 1 2; do
  check "the document of ${signed[$i]} comes back unchanged" cmp -s "${names[$i]}" "out-1/${names[$i]}"
done

# Many files on three workers: the answers come in the order given, a
# damaged file's among them.
mkdir -p out-order
order=()
for i in $(seq -w 1 14); do
  if [ "$i" = 07 ]; then order+=("dañado.kwz"); else cp "${signed[2]}" "orden-$i.kwz" && order+=("orden-$i.kwz"); fi
done
run verificar --json --hilos 3 --dir out-order "${order[@]}"
check "three workers: exit 1 (one damaged)" test "$rc" = 1
check "three workers: one line per file, in the order given" \
  test "$(summary out | awk '{ print $1 " " $2 }')" = "$(for f in "${order[@]}"; do
    [ "$f" = dañado.kwz ] && echo "20 $f" || echo "00 $f"; done)"
check "three workers: JSON well formed" well_formed out
check "three workers: every good document written, nothing else" \
  test "$(ls out-order | LC_ALL=C sort | tr '\n' ' ')" = "$(seq -f 'orden-%02g' 1 14 | grep -v orden-07 | tr '\n' ' ')"

# Text lines: code, file, destination and detail between tabs.
run verificar --quiet "${signed[0]}"
check "text line: exit 0" test "$rc" = 0
check "text line: four fields" test "$(tr -d '\r' <out | awk -F'\t' '{ print $1 "|" $2 "|" $3 "|" NF }')" = \
  "00|${signed[0]}|${names[0]}|4"
check "text line: --quiet leaves stderr empty" test ! -s err

# On a terminal (a pseudo-terminal made by script(1)), standard error shows
# the progress line and the summary; with --quiet, neither.
prefix=${KWZ_WINEPREFIX:-$KWZ_BINARY_DIR/wine/prefix}
on_terminal() {  # FILE kwz-cli-arguments...: what the terminal showed goes to FILE
  local file=$1
  shift
  (export WINEPREFIX=$prefix && . "$KWZ_SOURCE_DIR/tools/wine/env.sh" &&
    printf -v command '%q ' "$KWZ_WINE64" "$cli" "$@" &&
    script -qec "$command>/dev/null" "$file" >/dev/null 2>&1 </dev/null)
}
on_terminal tty.out verificar --dir out-1 "${signed[@]}"
check "terminal: a progress line" grep -aq 'Verificando 1 de 3: factura' tty.out
check "terminal: the summary" grep -aq 'Verificados 3 de 3 ficheros.' tty.out
on_terminal tty-quiet.out verificar --quiet --dir out-1 "${signed[@]}"
check "terminal, --quiet: no progress, no summary" eval '! grep -aq Verificad tty-quiet.out'

# The cache across time. An intermediate authority under the demo root,
# whose CRL (on a file of the work folder) first says nothing and is due
# again in twenty seconds, then revokes the signer; and a second intermediate
# that expires meanwhile. Serial numbers of our own keep clear of the demo
# root's revocation list.
# The keys are made first: on a loaded machine they take seconds, which must
# not come out of the time before the first CRL is due.
for key in int short revoked-later under-short; do openssl genrsa -out "$key.key" 2048 2>/dev/null; done
now=$(date +%s)
utc() { date -u -d "@$1" +%Y%m%d%H%M%SZ; }
due=$((now + 20))
make_ca_config() {  # name certificate key first-serial
  mkdir -p "$1.db"
  : >"$1.db/index.txt"
  echo "$4" >"$1.db/serial"
  echo 01 >"$1.db/crlnumber"
  cat >"$1.cnf" <<CNF
[ ca ]
default_ca = this_ca
[ this_ca ]
dir = $work/$1.db
database = \$dir/index.txt
serial = \$dir/serial
crlnumber = \$dir/crlnumber
new_certs_dir = \$dir
certificate = $2
private_key = $3
default_md = sha256
policy = policy_any
unique_subject = no
[ policy_any ]
commonName = supplied
[ intermediate ]
basicConstraints = critical, CA:true
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
crlDistributionPoints = URI:file:///C:/kwz-pki/demo-ca.crl
[ user ]
basicConstraints = critical, CA:false
keyUsage = critical, digitalSignature, nonRepudiation
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
crlDistributionPoints = URI:file:///Z:$work/$1.crl
CNF
}
issue() {  # ca name subject extensions validity...
  openssl req -new -key "$2.key" -subj "$3" -out "$2.csr" 2>/dev/null
  openssl ca -batch -notext -config "$1.cnf" -extensions "$4" -in "$2.csr" -out "$2.pem" "${@:5}" 2>/dev/null
}
crl() {  # ca next-update
  openssl ca -batch -config "$1.cnf" -gencrl -crl_lastupdate "$(utc $((now - 60)))" -crl_nextupdate "$(utc "$2")" \
    -out "$1.crl.pem" 2>/dev/null && openssl crl -in "$1.crl.pem" -outform DER -out "$1.crl"
}
signed_by() {  # name intermediate
  openssl cms -sign -nodetach -binary -md sha256 -outform DER -in "${names[0]}" -signer "$1.pem" -inkey "$1.key" \
    -certfile "$2.pem" -out "$1.der" && base64 "$1.der" >"$1.kwz"
}
make_ca_config root "$pki/demo-ca.pem" "$pki/demo-ca.key.pem" 7A5E0001
issue root int "/CN=KWZ PRUEBA CACHE INTERMEDIA" intermediate -days 30
issue root short "/CN=KWZ PRUEBA CACHE CADUCA" intermediate -startdate "$(utc $((now - 60)))" -enddate "$(utc "$due")"
make_ca_config int "$work/int.pem" "$work/int.key" 01
make_ca_config short "$work/short.pem" "$work/short.key" 01
issue int revoked-later "/CN=PRUEBA CACHE - NIF 99999999R" user -days 30
issue short under-short "/CN=PRUEBA CADUCA - NIF 99999999R" user -days 30
signed_by revoked-later int
signed_by under-short short
crl int "$due"
crl short $((now + 86400))

# kwz-cli reads the names through a pipe as they come; its answers are
# read from a file as they come.
mkfifo names
mkdir outc
trap '' PIPE  # should kwz-cli end early, writing to the pipe fails instead of ending the test
(export WINEPREFIX=$prefix && . "$KWZ_SOURCE_DIR/tools/wine/env.sh" &&
  exec "$KWZ_WINE64" "$cli" verificar --json --quiet --hilos 1 --dir outc --lista - <names >cache.out 2>cache.err) &
reader_pid=$!
exec 3>names
answered() {  # waits for the Nth answer
  for _ in $(seq 600); do
    [ "$(wc -l <cache.out)" -ge "$1" ] && return 0
    sleep 0.1
  done
  return 1
}
echo revoked-later.kwz >&3
echo under-short.kwz >&3
answered 2
# The next list revokes the signer; the cached one is current until $due.
openssl ca -batch -config int.cnf -revoke revoked-later.pem -crl_reason keyCompromise 2>/dev/null
crl int $((now + 86400))
echo revoked-later.kwz >&3
answered 3
in_time=$(($(date +%s) < due))
# Once the first list is due again and the intermediate has expired.
while [ "$(date +%s)" -le $((due + 1)) ]; do sleep 0.2; done
echo revoked-later.kwz >&3
echo under-short.kwz >&3
exec 3>&-
wait "$reader_pid"
cache_rc=$?
reader_pid=
codes=$(python3 -c 'import json, sys; print(" ".join(json.loads(l)["codigo"] for l in open(sys.argv[1], encoding="utf-8")))' cache.out)
check "cache: the machine kept up (the third answer before the first CRL was due)" test "$in_time" = 1
check "cache: good, good, still good on the kept CRL, then revoked once it is due, and expired" \
  test "$codes" = "00 00 00 26 25"
check "cache: exit 1" test "$cache_rc" = 1

finish
