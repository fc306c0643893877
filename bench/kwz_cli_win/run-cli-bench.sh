#!/usr/bin/env bash
# kwz-cli batches under Wine next to a loop of openssl cms processes (Linux)
# over the same files, with the same CA and CRL, in one run:
#   - signing N documents of 10 KB in one `kwz-cli firmar` call, against
#     one `openssl cms -sign` process per document;
#   - verifying the N signed files in one `kwz-cli verificar` call, against
#     one `openssl cms -verify -crl_check` process per file;
#   - the floor of signing: bare RSA signatures per second with the same key
#     through Wine's own provider (sign_floor.exe), our signing rate being a
#     fraction of it.
# Targets: verifying >= 200 files/s and >= 10x the openssl loop; signing
# >= 100 files/s and >= 3x the openssl loop. Each kwz-cli figure covers the
# whole call, the start of the process under Wine included.
#
#   bench/kwz_cli_win/run-cli-bench.sh [WIN64_BUILD_DIR] [FILES]
#
# Uses the demo PKI (tools/pki/setup-pki.sh) in the build's bench prefix,
# where aeatfact.dll is registered for the run and unregistered after it.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build/win64}" && pwd)
files=${2:-1000}
cli=$build/bin/kwz-cli.exe
floor=$build/bin/sign_floor.exe
for exe in "$cli" "$floor"; do
  [ -f "$exe" ] || { echo "run-cli-bench: $exe is missing (build the win64 tree)" >&2; exit 1; }
done
export KWZ_WINEPREFIX=$build/wine/bench-prefix
export WINEPREFIX=$KWZ_WINEPREFIX
"$root/tools/pki/setup-pki.sh" "$build" "$KWZ_WINEPREFIX" >/dev/null
. "$root/tools/wine/env.sh"
pki=$build/pki
data=$build/bench-data/cli
rm -rf "$data"
mkdir -p "$data/docs" "$data/signed" "$data/out" "$data/ossl-signed" "$data/ossl-der"
cd "$data"

# One wineserver for the whole run, so that each call pays only its own start.
"$KWZ_WINESERVER" -p
cleanup() {
  "$build/wine-run" "$cli" desregistrar >/dev/null 2>&1 || true
  "$KWZ_WINESERVER" -k >/dev/null 2>&1 || true
}
trap cleanup EXIT
"$build/wine-run" "$cli" registrar >/dev/null

python3 - "$files" <<'PY'
import os, sys
with open("names.txt", "w") as names:
    for i in range(int(sys.argv[1])):
        name = f"factura-{i:04d}.xml"
        with open(f"docs/{name}", "wb") as f:
            f.write(os.urandom(10 * 1024))
        names.write(f"docs\\{name}\n")
PY
# openssl reads the CRL beside the root it trusts, from one file.
openssl crl -inform DER -in "$pki/demo-ca.crl" | cat "$pki/demo-ca.pem" - >ca-crl.pem

now() { date +%s.%N; }
rate() { awk -v n="$files" -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", n / (b - a) }'; }
report() {  # what seconds-from seconds-to
  awk -v what="$1" -v n="$files" -v a="$2" -v b="$3" \
    'BEGIN { printf "%-44s %5d files %8.2f s %8.1f files/s\n", what, n, b - a, n / (b - a) }'
}
ok_lines() { grep -c $'^00\t' "$1" || true; }

echo "--- signing $files documents of 10 KB"
t0=$(now)
"$build/wine-run" "$cli" firmar --cif B12345674 --quiet --dir signed --lista names.txt >sign.out 2>sign.err || true
t1=$(now)
report "kwz-cli firmar, one call (Wine)" "$t0" "$t1"
[ "$(ok_lines sign.out)" = "$files" ] || { echo "run-cli-bench: not every file was signed" >&2; head -3 sign.out sign.err >&2; exit 1; }
t2=$(now)
for f in docs/*; do
  openssl cms -sign -nodetach -binary -md sha256 -outform DER -in "$f" -signer "$pki/empresa.pem" \
    -inkey "$pki/empresa.key.pem" -out "ossl-signed/${f#docs/}.der"
done
t3=$(now)
report "openssl cms -sign, one process per file" "$t2" "$t3"
"$build/wine-run" "$floor" B12345674 3 | tee floor.out
cli_sign=$(rate "$t0" "$t1")
ossl_sign=$(rate "$t2" "$t3")
floor_rate=$(sed 's/.*signatures per second: //' floor.out | tr -d "\r")

echo "--- verifying the $files signed files (CRL checked)"
sed 's/^docs\\\(.*\)$/signed\\\1.kwz/' names.txt >signed.txt
for f in signed/*.kwz; do tr -d "\r" <"$f" | base64 -d >"ossl-der/$(basename "$f").der"; done
t4=$(now)
"$build/wine-run" "$cli" verificar --quiet --dir out --lista signed.txt >verify.out 2>verify.err || true
t5=$(now)
report "kwz-cli verificar, one call (Wine)" "$t4" "$t5"
[ "$(ok_lines verify.out)" = "$files" ] || { echo "run-cli-bench: not every file was verified" >&2; head -3 verify.out verify.err >&2; exit 1; }
t6=$(now)
for f in ossl-der/*; do
  openssl cms -verify -binary -inform DER -in "$f" -CAfile ca-crl.pem -crl_check -out ossl.out 2>>ossl.err
done
t7=$(now)
report "openssl cms -verify -crl_check, one process per file" "$t6" "$t7"
[ "$(grep -c 'Verification successful' ossl.err)" = "$files" ] || { echo "run-cli-bench: openssl failed" >&2; exit 1; }
cmp -s out/factura-0000.xml docs/factura-0000.xml || { echo "run-cli-bench: a document came back changed" >&2; exit 1; }
cli_verify=$(rate "$t4" "$t5")
ossl_verify=$(rate "$t6" "$t7")

echo "--- summary"
awk -v cs="$cli_sign" -v os="$ossl_sign" -v fl="$floor_rate" -v cv="$cli_verify" -v ov="$ossl_verify" 'BEGIN {
  printf "verify: %.1f files/s, %.1fx the openssl loop  (targets: >= 200 files/s, >= 10x)\n", cv, cv / ov
  printf "sign:   %.1f files/s, %.1fx the openssl loop  (targets: >= 100 files/s, >= 3x)\n", cs, cs / os
  printf "sign:   %.0f%% of the bare RSA floor of %.1f signatures/s under Wine\n", 100 * cs / fl, fl
}'
