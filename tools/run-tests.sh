#!/usr/bin/env bash
# Runs every test of the native build, then every test of the Windows build
# under Wine (one fresh prefix and one Xvfb for the whole run), and ends with
# the line "N passed, N failed" over both. Exit status 1 when anything failed.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
# Other build folders (a developer's own, say) and extra ctest arguments
# (for instance -R asn1) may be given through the environment.
native=${KWZ_BUILD_NATIVE:-$root/build/native}
win=${KWZ_BUILD_WIN64:-$root/build/win64}

run_ctest() {  # preset build-dir
  rm -rf "$2/test-results" "$2/ctest-junit.xml"
  mkdir -p "$2/test-results"
  # The test presets' settings, spelled out: with --preset, ctest 3.25 runs the
  # preset's own build folder whatever --test-dir names.
  local jobs=2
  [ "$1" = win64 ] && jobs=1
  # shellcheck disable=SC2086
  ctest --test-dir "$2" --output-on-failure -j "$jobs" --timeout 900 --output-junit "$2/ctest-junit.xml" ${KWZ_CTEST_ARGS:-}
}

echo "=== native tests"
run_ctest native "$native"

echo "=== Windows tests under Wine"
export KWZ_WINEPREFIX=$win/wine/prefix
export WINEPREFIX=$KWZ_WINEPREFIX
. "$root/tools/wine/env.sh"
. "$root/tools/xvfb.sh"
cleanup() {
  "$KWZ_WINESERVER" -k >/dev/null 2>&1
  kwz_xvfb_stop
}
trap cleanup EXIT
rm -rf "$KWZ_WINEPREFIX" "$KWZ_WINEPREFIX.lock"
started=$(date +%s)
if kwz_xvfb_start && kwz_wine_prefix_ready; then
  echo "(prefix ready in $(( $(date +%s) - started ))s, display $DISPLAY)"
  # One wineserver for the whole run, and Wine's service processes started
  # now, detached from ctest's output pipes.
  kwz_wine_services_ready
  run_ctest win64 "$win"
else
  echo "could not prepare Wine and Xvfb" >&2
fi
cleanup
trap - EXIT

python3 "$root/tools/test-totals.py" "$native" "$win"
