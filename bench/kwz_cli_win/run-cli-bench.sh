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
#   bench/kwz_cli_win/run-cli-bench.sh [WIN64_BUILD_DIR] [FILES] [ROUNDS]
#
# The machine may be shared: the measurements alternate for ROUNDS rounds
# (default 4), each figure is the best of its rounds, and the openssl loop
# of each round goes through a different ROUNDS-th of the files. The ratio
# of each round (both measured within seconds of each other) is shown too,
# with the median of those ratios. Before each timed part the disk is left
# to write out what the run has just written (sync), so that a measurement
# does not pay for the setup's or the previous one's files.
#
# Uses the demo PKI (tools/pki/setup-pki.sh) in the build's bench prefix,
# where aeatfact.dll is registered for the run and unregistered after it.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build/win64}" && pwd)
files=${2:-1000}
rounds=${3:-4}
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
mkdir -p "$data/docs" "$data/ossl-signed" "$data/ossl-der"
cd "$data"

# One wineserver for the whole run, with its services started, so that each
# call pays only its own start.
kwz_wine_services_ready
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
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }
best() {  # RATE-VARIABLE count seconds: keeps the higher rate
  local rate
  rate=$(awk -v n="$2" -v s="$3" 'BEGIN { printf "%.1f", n / s }')
  if awk -v r="$rate" -v b="${!1:-0}" 'BEGIN { exit !(r > b) }'; then printf -v "$1" '%s' "$rate"; fi
}
ok_lines() { grep -c $'^00\t' "$1" || true; }
# The ratio of two rates, files over seconds each: n1 s1 n2 s2.
ratio() { awk -v a="$1" -v b="$2" -v c="$3" -v d="$4" 'BEGIN { printf "%.1f", (a / b) / (c / d) }'; }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { printf "%.1f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# The openssl loop of round R (from 0) takes every ROUNDS-th file from R on,
# so that over the rounds it goes through all of them once.
share() { ls "$1" | awk -v r="$2" -v n="$rounds" 'NR % n == r % n'; }

echo "--- signing $files documents of 10 KB; $rounds rounds, each figure the best"
cli_sign=0 ossl_sign=0 floor_rate=0 sign_ratios=()
for ((round = 0; round < rounds; round++)); do
  rm -rf signed && mkdir signed && sync
  t0=$(now)
  "$build/wine-run" "$cli" firmar --cif B12345674 --quiet --dir signed --lista names.txt >sign.out 2>sign.err || true
  t1=$(now)
  [ "$(ok_lines sign.out)" = "$files" ] || { echo "run-cli-bench: not every file was signed" >&2; head -3 sign.out sign.err >&2; exit 1; }
  best cli_sign "$files" "$(seconds "$t0" "$t1")"
  mapfile -t part < <(share docs "$round")
  sync
  t2=$(now)
  for f in "${part[@]}"; do
    openssl cms -sign -nodetach -binary -md sha256 -outform DER -in "docs/$f" -signer "$pki/empresa.pem" \
      -inkey "$pki/empresa.key.pem" -out "ossl-signed/$f.der"
  done
  t3=$(now)
  best ossl_sign "${#part[@]}" "$(seconds "$t2" "$t3")"
  "$build/wine-run" "$floor" B12345674 1 >floor.out
  floor_now=$(sed 's/.*signatures per second: //' floor.out | tr -d "\r")
  if awk -v r="$floor_now" -v b="$floor_rate" 'BEGIN { exit !(r > b) }'; then floor_rate=$floor_now; fi
  sign_ratios+=("$(ratio "$files" "$(seconds "$t0" "$t1")" "${#part[@]}" "$(seconds "$t2" "$t3")")")
  printf 'round %d: kwz-cli firmar %6.2f s for %d; openssl cms -sign %6.2f s for %d (%sx); %s\n' "$((round + 1))" \
    "$(seconds "$t0" "$t1")" "$files" "$(seconds "$t2" "$t3")" "${#part[@]}" "${sign_ratios[-1]}" "$(tr -d '\r' <floor.out)"
done

echo "--- verifying the $files signed files, CRL checked; $rounds rounds, each figure the best"
sed 's/^docs\\\(.*\)$/signed\\\1.kwz/' names.txt >signed.txt
for f in signed/*.kwz; do tr -d "\r" <"$f" | base64 -d >"ossl-der/$(basename "$f").der"; done
cli_verify=0 ossl_verify=0 verify_ratios=()
for ((round = 0; round < rounds; round++)); do
  rm -rf out ossl.err && mkdir out && sync
  t4=$(now)
  "$build/wine-run" "$cli" verificar --quiet --dir out --lista signed.txt >verify.out 2>verify.err || true
  t5=$(now)
  [ "$(ok_lines verify.out)" = "$files" ] || { echo "run-cli-bench: not every file was verified" >&2; head -3 verify.out verify.err >&2; exit 1; }
  cmp -s out/factura-0000.xml docs/factura-0000.xml || { echo "run-cli-bench: a document came back changed" >&2; exit 1; }
  best cli_verify "$files" "$(seconds "$t4" "$t5")"
  mapfile -t part < <(share ossl-der "$round")
  sync
  t6=$(now)
  for f in "${part[@]}"; do
    openssl cms -verify -binary -inform DER -in "ossl-der/$f" -CAfile ca-crl.pem -crl_check -out ossl.out 2>>ossl.err
  done
  t7=$(now)
  [ "$(grep -c 'Verification successful' ossl.err)" = "${#part[@]}" ] || { echo "run-cli-bench: openssl failed" >&2; exit 1; }
  best ossl_verify "${#part[@]}" "$(seconds "$t6" "$t7")"
  verify_ratios+=("$(ratio "$files" "$(seconds "$t4" "$t5")" "${#part[@]}" "$(seconds "$t6" "$t7")")")
  printf 'round %d: kwz-cli verificar %6.2f s for %d; openssl cms -verify -crl_check %6.2f s for %d (%sx)\n' \
    "$((round + 1))" "$(seconds "$t4" "$t5")" "$files" "$(seconds "$t6" "$t7")" "${#part[@]}" "${verify_ratios[-1]}"
done

echo "--- summary (best rates; kwz-cli: one call for all $files files, its start under Wine included)"
awk -v cs="$cli_sign" -v os="$ossl_sign" -v fl="$floor_rate" -v cv="$cli_verify" -v ov="$ossl_verify" 'BEGIN {
  printf "verify: kwz-cli %.1f files/s, openssl loop %.1f files/s: %.1fx  (targets: >= 200 files/s, >= 10x)\n", cv, ov, cv / ov
  printf "sign:   kwz-cli %.1f files/s, openssl loop %.1f files/s: %.1fx  (targets: >= 100 files/s, >= 3x)\n", cs, os, cs / os
  printf "sign:   %.0f%% of the bare RSA floor under Wine, %.1f signatures/s with the same key\n", 100 * cs / fl, fl
}'
echo "median of the rounds' own ratios: verify $(median "${verify_ratios[@]}")x, sign $(median "${sign_ratios[@]}")x"
