#!/usr/bin/env bash
# Opens the program on a ready demo setup, in a Wine prefix of its own
# (build/demo/prefix, kept between runs): the demo certificates in the
# current user's "My" store (tools/pki), aeatfact.dll registered, and sample
# documents in the user's Documents folder (C:\users\<user>\Documents).
#
# With a display the program opens there. Without one it runs on a virtual
# display (Xvfb), a screenshot of it is saved, and its path printed.
#
#   KWZ_BUILD_WIN64   the win64 build tree (default build/win64)
#   KWZ_DEMO_SECONDS  how long the headless run waits for the window (30)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${KWZ_BUILD_WIN64:-$root/build/win64}" && pwd)
demo=$root/build/demo
prefix=$demo/prefix
exe=$build/bin/kwz.exe
for needed in "$exe" "$build/bin/kwz-cli.exe" "$build/bin/kwz-pki-import.exe" "$build/wine-run"; do
  [ -e "$needed" ] || { echo "run-demo: $needed is missing (build the win64 tree first: make build-win64)" >&2; exit 1; }
done

export WINEPREFIX=$prefix KWZ_WINEPREFIX=$prefix
. "$root/tools/wine/env.sh"
. "$root/tools/xvfb.sh"
mkdir -p "$demo"

# Without a display, everything Wine starts from here on (its desktop
# process included) uses a private virtual one.
headless=no
if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then
  headless=yes
  "$KWZ_WINESERVER" -k >/dev/null 2>&1 || true
  kwz_xvfb_start
fi
cleanup() {
  [ -n "${kwz_pid:-}" ] && kill "$kwz_pid" 2>/dev/null
  if [ "$headless" = yes ]; then
    "$KWZ_WINESERVER" -k >/dev/null 2>&1
    kwz_xvfb_stop
  fi
}
trap cleanup EXIT
kwz_wine_prefix_ready

# Demo certificates with their keys (generated once into the build tree).
"$root/tools/pki/setup-pki.sh" "$build" "$prefix"

# aeatfact.dll registered from the build folder, again whenever it changes.
stamp=$demo/aeatfact.registered
dll_sum=$(sha256sum "$build/bin/aeatfact.dll" | cut -c1-64)
if [ "$(cat "$stamp" 2>/dev/null)" != "$dll_sum" ]; then
  "$build/wine-run" "$build/bin/kwz-cli.exe" registrar
  echo "$dll_sum" > "$stamp"
fi

# Sample documents in the prefix's own Documents folder (never the host's).
docs=$prefix/drive_c/users/$(id -un)/Documents
if [ -L "$docs" ]; then rm "$docs"; fi
mkdir -p "$docs"
if [ ! -f "$docs/factura-demo.pdf" ]; then
  python3 - "$docs/factura-demo.pdf" <<'PY'
import sys
text = b"BT /F1 18 Tf 72 760 Td (Factura de demostracion 2024-001) Tj ET"
objects = [
    b"<< /Type /Catalog /Pages 2 0 R >>",
    b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
    b"<< /Length %d >>\nstream\n" % len(text) + text + b"\nendstream",
    b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
]
out = bytearray(b"%PDF-1.4\n")
offsets = []
for number, body in enumerate(objects, 1):
    offsets.append(len(out))
    out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
xref = len(out)
out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
out += b"".join(b"%010d 00000 n \n" % o for o in offsets)
out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
open(sys.argv[1], "wb").write(out)
PY
fi
if [ ! -f "$docs/informe-demo.fp3" ]; then
  cat > "$docs/informe-demo.fp3" <<'XML'
<?xml version="1.0" encoding="utf-8"?>
<preparedreport>
  <page title="Informe de demostración" date="2024-03-05">Factura 2024-001: 1.210,00 EUR</page>
</preparedreport>
XML
fi

# The sample report is XML text: in the demo prefix, reports open in the text
# editor, so that "Visualizar" shows the document taken out of a signed file.
if ! "$KWZ_WINE64" reg query 'HKCR\.fp3' >/dev/null 2>&1; then
  "$KWZ_WINE64" reg add 'HKCR\.fp3' /ve /d txtfile /f >/dev/null 2>&1
fi

echo "Demo prefix: $prefix"
echo "Sample documents: $docs (C:\\users\\$(id -un)\\Documents in the program)"

if [ "$headless" = no ]; then
  "$KWZ_WINE64" "$exe" "$@"
  exit $?
fi

# No display: take a picture of the program on the virtual one, opened on the
# sample report so that the signing page and the certificate list show.
# Without a window manager Wine frames the window itself when told to.
if [ $# -eq 0 ]; then
  set -- "C:\\users\\$(id -un)\\Documents\\informe-demo.fp3"
fi
"$KWZ_WINE64" reg add 'HKCU\Software\Wine\AppDefaults\kwz.exe\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
"$KWZ_WINE64" "$exe" "$@" >"$demo/kwz.log" 2>&1 &
kwz_pid=$!
window=
for _ in $(seq 1 $(( ${KWZ_DEMO_SECONDS:-30} * 2 ))); do
  window=$(xwininfo -root -tree 2>/dev/null | grep -F '"Zentrava Kwz' | awk '{print $1}' | head -1 || true)
  [ -n "$window" ] && break
  sleep 0.5
done
shot=$demo/kwz-demo.png
if [ -n "$window" ]; then
  sleep 2  # let it paint
  import -window "$window" "$shot"
  echo "No display here: the program ran on a virtual one. Screenshot: $shot"
else
  import -window root "$shot"
  echo "run-demo: the window did not appear in time; screenshot of the whole display: $shot" >&2
  exit 1
fi
