#!/usr/bin/env bash
# The signing engine under Wine next to openssl on Linux, on files of 1, 10
# and 100 MiB: time, throughput and peak memory of signing and verifying.
#
#   bench/taxagency_engine_win/run-engine-bench.sh [WIN64_BUILD_DIR]
#
# Uses the demo PKI (tools/pki/setup-pki.sh) in the build's bench prefix.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build/win64}" && pwd)
export KWZ_WINEPREFIX=$build/wine/bench-prefix
"$root/tools/pki/setup-pki.sh" "$build" "$KWZ_WINEPREFIX" >/dev/null
data=$build/bench-data
mkdir -p "$data"
pki=$build/pki

echo "--- openssl cms (Linux), the reference"
for mib in 1 10 100; do
  head -c $((mib << 20)) /dev/urandom > "$data/ref.bin"
  /usr/bin/time -o "$data/ref.time" -f "%e %M" openssl cms -sign -nodetach -binary -md sha256 -outform DER \
    -in "$data/ref.bin" -signer "$pki/empresa.pem" -inkey "$pki/empresa.key.pem" -out "$data/ref.der"
  sign=$(cat "$data/ref.time")
  /usr/bin/time -o "$data/ref.time" -f "%e %M" openssl cms -verify -binary -inform DER -in "$data/ref.der" \
    -CAfile "$pki/demo-ca.pem" -out "$data/ref.out" 2>/dev/null
  verify=$(cat "$data/ref.time")
  for row in "sign:$sign" "verify:$verify"; do
    read -r seconds kib <<< "${row#*:}"
    awk -v op="${row%%:*}" -v mib="$mib" -v s="$seconds" -v k="$kib" 'BEGIN {
      printf "%-9s      %5d MiB %8.3f s %8.1f MB/s   peak resident   %6.1f MiB\n", op, mib, s, (s > 0 ? mib*1.048576/s : 0), k/1024 }'
  done
done
rm -f "$data"/ref.*

echo "--- engine (Wine)"
export WINEPREFIX=$KWZ_WINEPREFIX
. "$root/tools/wine/env.sh"
kwz_wine_services_ready  # one server for the run, its services started before anything is timed
trap '"$KWZ_WINESERVER" -k >/dev/null 2>&1 || true' EXIT
"$build/wine-run" "$build/bin/taxagency_engine_bench.exe" "Z:$data" B12345674 1 10 100
