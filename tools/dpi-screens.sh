#!/usr/bin/env bash
# Opens the window under Wine at 120, 144 and 192 DPI (the prefix's
# LogPixels, 125, 150 and 200 % scaling) and runs its layout checks there
# (main_window_test, MainWindowDpiTest.OpensLaidOutForTheScreensDpi): every
# control inside its page and the window, none on top of another, every
# caption whole. Each run saves signing-dpi-<dpi>.png in
# <build>/test-artifacts; with --docs the 144-DPI one is copied to
# docs/firmar-144dpi.png. Uses a throwaway prefix of its own.
#
#   KWZ_BUILD_WIN64   the win64 build tree (default build/win64)
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
win=${KWZ_BUILD_WIN64:-$root/build/win64}
export KWZ_BINARY_DIR=$win
export WINEPREFIX=$win/wine/prefix-dpi
. "$root/tools/wine/env.sh"
. "$root/tools/xvfb.sh"
cleanup() {
  "$KWZ_WINESERVER" -k >/dev/null 2>&1
  kwz_xvfb_stop
}
trap cleanup EXIT
rm -rf "$WINEPREFIX" "$WINEPREFIX.lock"
kwz_xvfb_start && kwz_wine_prefix_ready || exit 1

failed=0
for dpi in 120 144 192; do
  # The DPI is read when Wine's processes start: set it, then start afresh.
  "$KWZ_WINE64" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
  "$KWZ_WINESERVER" -k >/dev/null 2>&1
  "$KWZ_WINESERVER" -w
  log=$(mktemp)
  ( cd "$win/bin" && timeout 300 "$KWZ_WINE64" main_window_test.exe \
      --gtest_filter=MainWindowDpiTest.OpensLaidOutForTheScreensDpi >"$log" 2>&1 </dev/null )
  status=$?
  if [ "$status" = 0 ] && [ -f "$win/test-artifacts/signing-dpi-$dpi.png" ]; then
    echo "$dpi DPI: passed"
  else
    echo "$dpi DPI: FAILED (exit $status)"
    grep -v '^fixme\|^err:\|^warn:' "$log"
    failed=1
  fi
  rm -f "$log"
done

if [ "$failed" = 0 ] && [ "${1:-}" = --docs ]; then
  cp "$win/test-artifacts/signing-dpi-144.png" "$root/docs/firmar-144dpi.png"
  echo "docs/firmar-144dpi.png ($(stat -c %s "$root/docs/firmar-144dpi.png") bytes)"
fi
exit "$failed"
