#!/usr/bin/env bash
# Runs every benchmark program of the optimised native build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
shopt -s nullglob
# Each native benchmark runs KWZ_BENCH_REPETITIONS times (default 5); the
# figures and ratios printed are the medians of those runs.
repetitions=${KWZ_BENCH_REPETITIONS:-5}
for b in "$root"/build/native-release/bin/*_bench; do
  echo "=== $(basename "$b")"
  "$b" --benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true
done
# The signing engine's benchmark is a Windows program (win64 build, under Wine).
if [ -f "$root/build/win64/bin/taxagency_engine_bench.exe" ]; then
  echo "=== taxagency_engine_bench (Wine)"
  "$root/bench/taxagency_engine_win/run-engine-bench.sh" "$root/build/win64"
fi
# Start-up of the window with 1 and 1,001 certificates in "My", next to the
# least any program pays for them (win64 build, under Wine).
if [ -f "$root/build/win64/bin/startup_bench.exe" ]; then
  echo "=== startup_bench (Wine)"
  "$root/bench/startup_win/run-startup-bench.sh" "$root/build/win64"
fi
# kwz-cli batches of 1,000 small files next to loops of openssl processes,
# and the floor of Wine's RSA signing (win64 build, under Wine).
if [ -f "$root/build/win64/bin/kwz-cli.exe" ] && [ -f "$root/build/win64/bin/sign_floor.exe" ]; then
  echo "=== kwz-cli batches (Wine)"
  "$root/bench/kwz_cli_win/run-cli-bench.sh" "$root/build/win64"
fi
