#!/usr/bin/env bash
# Certificates for the start-up benchmark, made with openssl:
#
#   bench/startup_win/make-bench-certs.sh OUTDIR COUNT
#
# OUTDIR/NNNN.der for NNNN = 0001..COUNT: persons' certificates of the shape
# the program lists ("APELLIDO0042 NOMBRE - NIF 00000042T"), each with its
# own subject, serial and dates, issued by a throw-away authority with the
# extensions of a real signing certificate. All share one key: the list never
# looks at keys, and a key per certificate would take minutes to make.
# Nothing made here is kept in the repository. Does nothing when OUTDIR
# already holds COUNT certificates.
set -euo pipefail
out=${1:?usage: make-bench-certs.sh OUTDIR COUNT}
count=${2:?usage: make-bench-certs.sh OUTDIR COUNT}
out=$(realpath -m "$out")
stamp="kwz-bench-certs-v1 $count"
if [ -f "$out/.complete" ] && [ "$(cat "$out/.complete")" = "$stamp" ]; then
  exit 0
fi

mkdir -p "$(dirname "$out")"
work=$(mktemp -d "${out%/}.tmp.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

cat > user.ext <<'EXT'
basicConstraints = critical, CA:false
keyUsage = critical, digitalSignature, nonRepudiation, keyEncipherment
extendedKeyUsage = clientAuth, emailProtection
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
crlDistributionPoints = URI:file:///C:/kwz-pki/demo-ca.crl
EXT
openssl genrsa -out ca.key 2048 2>/dev/null
openssl req -x509 -new -key ca.key -subj "/C=ES/O=KWZ BENCH/CN=KWZ BENCH CA" -days 7300 -sha256 -out ca.pem
openssl genrsa -out user.key 2048 2>/dev/null
openssl req -new -key user.key -subj "/CN=plantilla" -out user.csr

letters=TRWAGMYFPDXBNJZSQVHLCKE
for ((i = 1; i <= count; i++)); do
  nif=$(printf '%08d%s' "$i" "${letters:$((i % 23)):1}")
  openssl x509 -req -in user.csr -CA ca.pem -CAkey ca.key -set_serial $((100000 + i)) -sha256 \
    -subj "/C=ES/serialNumber=IDCES-$nif/SN=APELLIDO$i/GN=NOMBRE/CN=APELLIDO$(printf %04d "$i") NOMBRE - NIF $nif" \
    -days $((365 + i % 730)) -extfile user.ext -outform DER -out "$(printf %04d "$i").der" 2>/dev/null
done
rm -f ca.key ca.pem user.key user.csr user.ext

echo "$stamp" > .complete
rm -rf "$out"
mv "$work" "$out"
trap - EXIT
