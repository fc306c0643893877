#!/usr/bin/env bash
# Runs every benchmark program of the optimised native build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
shopt -s nullglob
for b in "$root"/build/native-release/bin/*_bench; do
  echo "=== $(basename "$b")"
  "$b"
done
