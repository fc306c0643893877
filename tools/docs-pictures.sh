#!/usr/bin/env bash
# Regenerates the README's pictures (docs/*.png) from the window's GUI tests:
# runs main_window_test under Wine (tools/run-tests.sh, a throwaway prefix)
# and copies three of the screenshots it saves in <build>/test-artifacts.
#
#   KWZ_BUILD_WIN64   the win64 build tree (default build/win64)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
win=${KWZ_BUILD_WIN64:-$root/build/win64}
artifacts=$win/test-artifacts

rm -rf "$artifacts"
KWZ_BUILD_WIN64=$win KWZ_CTEST_ARGS="-R ^main_window_test\$" "$root/tools/run-tests.sh"

# picture in docs/ <- screenshot of the test
pictures=(
  "firmar.png signing-ready.png"
  "firmado.png signing-signed-green.png"
  "verificado.png verification-verified-green.png"
)
for pair in "${pictures[@]}"; do
  read -r picture shot <<<"$pair"
  [ -f "$artifacts/$shot" ] || { echo "docs-pictures: the tests saved no $shot" >&2; exit 1; }
  cp "$artifacts/$shot" "$root/docs/$picture"
  echo "docs/$picture ($(stat -c %s "$root/docs/$picture") bytes)"
done

# The window at 150 % scaling, from its own prefix at 144 DPI.
KWZ_BUILD_WIN64=$win "$root/tools/dpi-screens.sh" --docs
