#!/usr/bin/env bash
# Generates the demo PKI (make-pki.sh) and imports it into a Wine prefix, in
# one call. Safe to run again: generation and import are skipped when done.
#
#   tools/pki/setup-pki.sh BUILD_DIR [PREFIX]
#
#   BUILD_DIR  a win64 build tree holding bin/kwz-pki-import.exe and wine-run;
#              the PKI files land in BUILD_DIR/pki (see make-pki.sh for names).
#   PREFIX     the Wine prefix, inside build/; default $KWZ_WINEPREFIX, else
#              BUILD_DIR/wine/prefix.
#
# In the prefix afterwards: "KWZ DEMO CA RAIZ" in the current user's Root
# store; empresa, persona, caducado, revocado, sin-crl and no-confiable with
# their keys and sin-clave without one in the current user's My store; the
# CRLs in C:\kwz-pki\ (demo-ca.crl, untrusted-ca.crl). "KWZ CA NO CONFIABLE"
# is deliberately not trusted.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:?usage: setup-pki.sh BUILD_DIR [PREFIX]}" && pwd)
prefix=$(realpath -m "${2:-${KWZ_WINEPREFIX:-$build/wine/prefix}}")
pki=$build/pki
importer=$build/bin/kwz-pki-import.exe

"$root/tools/pki/make-pki.sh" "$pki"
[ -f "$importer" ] || { echo "setup-pki: $importer is missing (build the win64 tree first)" >&2; exit 1; }

stamp=$prefix/drive_c/kwz-pki/.imported
want=$(sha256sum "$pki/demo-ca.der" "$pki/empresa.der" | sha256sum | cut -c1-64)
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ]; then
  exit 0
fi

win() { echo "Z:$1"; }  # Wine sees the Linux root as drive Z:
args=(root "$(win "$pki/demo-ca.der")")
while read -r name _ keyed; do
  case "$name" in \#*|'') continue ;; esac
  key=-
  [ "$keyed" = yes ] && key=$(win "$pki/$name.key.blob")
  args+=(user "$(win "$pki/$name.der")" "$key")
done < "$pki/users.txt"
args+=(crl "$(win "$pki/demo-ca.crl")" crl "$(win "$pki/untrusted-ca.crl")")

KWZ_WINEPREFIX=$prefix "$build/wine-run" "$importer" "${args[@]}"
mkdir -p "$(dirname "$stamp")"
echo "$want" > "$stamp"
echo "setup-pki: demo PKI imported into $prefix"
