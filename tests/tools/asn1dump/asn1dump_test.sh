#!/usr/bin/env bash
# asn1dump_test.sh ASN1DUMP
#
# Makes keys, certificates, a request, a revocation list, a PKCS#12 file and
# a streamed (indefinite-length) CMS message with openssl, then checks that
# asn1dump reports the same offsets, depths, header and content lengths as
# `openssl asn1parse`, in both of its loading modes, and that truncated or
# corrupted files are rejected cleanly. A .exe runs under Wine ($KWZ_WINE),
# on a smaller set.
set -u
. "$KWZ_SOURCE_DIR/tools/testlib.sh"

tool=$1
enter_work_dir asn1dump

wine=false
case "$tool" in *.exe) wine=true ;; esac
# A sanitizer report must never pass for a clean "cannot parse" (exit 1).
export ASAN_OPTIONS=exitcode=86 UBSAN_OPTIONS=exitcode=87:halt_on_error=1

# dump [--stream] FILE: asn1dump's output (Windows line ends removed); its
# status and standard error in $work/status and $work/stderr.
dump() {
  local args=() a
  for a in "$@"; do
    if $wine && [[ $a == /* ]]; then args+=("Z:$a"); else args+=("$a"); fi
  done
  if $wine; then
    "$KWZ_WINE" "$tool" "${args[@]}" 2>"$work/stderr.crlf" | tr -d '\r'
    echo "${PIPESTATUS[0]}" >"$work/status"
    tr -d '\r' <"$work/stderr.crlf" >"$work/stderr"
  else
    "$tool" "${args[@]}" 2>"$work/stderr"
    echo $? >"$work/status"
  fi
}

# What both tools say about each element: offset depth header content form [inf].
from_openssl() {
  openssl asn1parse -inform DER -in "$1" |
    grep -v 'prim: EOC' |
    sed -E 's/^ *([0-9]+):d= *([0-9]+) +hl= *([0-9]+) +l= *([0-9]+|inf) +(cons|prim):.*/\1 \2 \3 \4 \5/' |
    sed -E 's/^([0-9]+ [0-9]+ [0-9]+) inf (cons|prim)$/\1 0 \2 inf/'
}
from_asn1dump() {
  dump "$@" | sed -E 's/^([0-9]+):d=([0-9]+) hl=([0-9]+) l=([0-9]+) (cons|prim) [0-9A-F]{2}( inf)?$/\1 \2 \3 \4 \5\6/'
}

agrees_with_openssl() {  # file [--stream]
  local file=$1; shift
  from_openssl "$file" >"$work/expected" || return 1
  from_asn1dump "$@" "$work/$file" >"$work/actual"
  [ "$(cat "$work/status")" = 0 ] || { echo "status $(cat "$work/status"):" >&2; cat "$work/stderr" >&2; return 1; }
  [ -s "$work/expected" ] && diff -u "$work/expected" "$work/actual" >&2
}

rejected() {  # file [--stream]: status 1 and the message, nothing printed
  local file=$1; shift
  local out
  out=$(dump "$@" "$work/$file")
  [ "$(cat "$work/status")" = 1 ] && [ -z "$out" ] &&
    grep -qx "asn1dump: cannot parse $([ "$wine" = true ] && echo Z:)$work/$file" "$work/stderr"
}

# --- DER files made with openssl ------------------------------------------
q() { "$@" >/dev/null 2>&1; }
q openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out rsa.pem
q openssl pkey -in rsa.pem -outform DER -out rsa-key.der
q openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -outform DER -out ec-key.der
q openssl req -x509 -new -key rsa.pem -sha256 -days 30 -out cert.pem \
  -subj "/C=ES/ST=Madrid/O=Kwz Pruebas/OU=Firma/CN=Prueba Firmante - B12345674" \
  -addext "subjectAltName=email:pruebas@example.es,DNS:kwz.example.es" \
  -addext "keyUsage=critical,digitalSignature,nonRepudiation" \
  -addext "extendedKeyUsage=clientAuth,emailProtection"
q openssl x509 -in cert.pem -outform DER -out cert.der
q openssl req -new -key rsa.pem -subj "/C=ES/CN=Solicitud" -outform DER -out request.der
printf 'R\t301231000000Z\t250101000000Z\t1000\tunknown\t/CN=Revocado\n' >index.txt
echo 01 >crlnumber
cat >ca.cnf <<'CNF'
[ ca ]
default_ca = kwz
[ kwz ]
database = index.txt
crlnumber = crlnumber
default_md = sha256
default_crl_days = 30
CNF
q openssl ca -config ca.cnf -gencrl -keyfile rsa.pem -cert cert.pem -out crl.pem
q openssl crl -in crl.pem -outform DER -out crl.der
q openssl pkcs12 -export -inkey rsa.pem -in cert.pem -passout pass:kwz -out bundle.p12
head -c 3000 /dev/zero | tr '\0' 'k' >document.txt
q openssl cms -sign -in document.txt -signer cert.pem -inkey rsa.pem -outform DER -stream -out signed.ber
cas=()
for pem in $(ls /etc/ssl/certs/*.pem 2>/dev/null | sort | head -12); do
  der=ca-$(basename "$pem" .pem).der
  q openssl x509 -in "$pem" -outform DER -out "$der" && cas+=("$der")
done

made=(rsa-key.der ec-key.der cert.der request.der crl.der bundle.p12 signed.ber "${cas[@]}")
check "openssl made every file" test "$(ls "${made[@]}" 2>/dev/null | wc -l)" -eq "${#made[@]}"
check "the streamed message has indefinite lengths" grep -q 'l=inf' <(openssl asn1parse -inform DER -in signed.ber)

if $wine; then
  agreeing=(cert.der crl.der signed.ber "${cas[0]}")
else
  agreeing=("${made[@]}")
fi
for f in "${agreeing[@]}"; do
  check "$f: as openssl asn1parse" agrees_with_openssl "$f"
  check "$f: as openssl asn1parse, from the stream" agrees_with_openssl "$f" --stream
done

cp cert.der "certificado Łukasz 😀.der"
check "a name outside the ANSI code page" agrees_with_openssl "certificado Łukasz 😀.der"

# --- malformed files -------------------------------------------------------
size=$(stat -c %s cert.der)
truncations_rejected() {  # every prefix up to 64 octets, then every 37th
  local n
  for ((n = 1; n < size; n += (n < 64 ? 1 : 37))); do
    head -c "$n" cert.der >cut.der
    rejected cut.der "$@" || { echo "prefix of $n octets" >&2; return 1; }
  done
}
if $wine; then
  head -c $((size / 2)) cert.der >half.der
  check "half a certificate is rejected" rejected half.der
  check "half a certificate is rejected, from the stream" rejected half.der --stream
else
  check "every truncated certificate is rejected" truncations_rejected
  check "every truncated certificate is rejected, from the stream" truncations_rejected --stream
fi

# Random corruptions (a fixed seed): flipped, overwritten, inserted and
# removed octets. Each must load or be rejected, never crash.
count=$($wine && echo 6 || echo 250)
python3 - "$count" cert.der crl.der signed.ber <<'PY'
import random, sys
count, sources = int(sys.argv[1]), sys.argv[2:]
rng = random.Random(20240601)
for i in range(count):
    data = bytearray(open(sources[i % len(sources)], 'rb').read())
    for _ in range(rng.randint(1, 4)):
        at = rng.randrange(len(data))
        kind = rng.randrange(4)
        if kind == 0: data[at] ^= 1 << rng.randrange(8)
        elif kind == 1: data[at] = rng.choice([0x00, 0x80, 0x81, 0x84, 0x88, 0x89, 0xFF, 0x1F, 0x30, 0x03])
        elif kind == 2: data[at:at] = bytes([rng.randrange(256)])
        else: del data[at]
    open('corrupt-%03d.der' % i, 'wb').write(data)
PY
corruptions_handled() {
  local f status
  for f in corrupt-*.der; do
    for mode in "" --stream; do
      dump $mode "$work/$f" >/dev/null
      status=$(cat "$work/status")
      if [ "$status" != 0 ] && [ "$status" != 1 ]; then echo "$f $mode: status $status" >&2; return 1; fi
      if grep -q -e Sanitizer -e 'runtime error' "$work/stderr"; then cat "$work/stderr" >&2; return 1; fi
    done
  done
}
check "random corruptions load or are rejected, never crash" corruptions_handled

# --- other inputs ----------------------------------------------------------
: >empty.der
check "an empty file has no elements" test -z "$(dump "$work/empty.der")" -a "$(cat "$work/status")" = 0
check "a missing file: status 2 and its name" \
  eval 'dump "$work/missing.der" >/dev/null; [ "$(cat "$work/status")" = 2 ] && grep -q "missing.der" "$work/stderr"'
check "a folder: status 2" eval 'dump "$work" >/dev/null; [ "$(cat "$work/status")" = 2 ]'
check "no file: usage and status 2" eval 'dump >/dev/null; [ "$(cat "$work/status")" = 2 ] && grep -q "^usage: asn1dump" "$work/stderr"'

finish
