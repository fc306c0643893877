#!/usr/bin/env bash
# Builds the two packages of Kwz from the programs of a Windows build:
#
#   OUT_DIR/Kwz-VERSION.msi            the per-user installer (kwz.wxs, wixl)
#   OUT_DIR/Kwz-VERSION-portable.zip   a folder Kwz-VERSION with kwz.exe,
#                                      kwz-cli.exe, aeatfact.dll and LEEME.txt
#
#   packaging/make-dist.sh VERSION BIN_DIR OUT_DIR
#
# VERSION is the build's (project() in CMakeLists.txt; `make dist` passes it),
# four numbers. The programs are stripped of their symbols on the way.
#
# Code signing, optional: when KWZ_CODESIGN_PFX names a PKCS#12 file, the
# three programs and the MSI are signed with osslsigncode (Authenticode,
# SHA-256, no timestamp). The file's password is read from
# KWZ_CODESIGN_PASSWORD and handed to osslsigncode through a pipe: it never
# appears on a command line, in the output or in a file. When signing was
# asked for and fails, no package is written.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)

usage() { echo "usage: make-dist.sh VERSION BIN_DIR OUT_DIR" >&2; exit 2; }
[ $# -eq 3 ] || usage
version=$1
bin=$2
out=$3
[[ "$version" =~ ^[0-9]+\.[0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "make-dist: not a version: $version" >&2; exit 2; }
programs=(kwz.exe kwz-cli.exe aeatfact.dll)
for p in "${programs[@]}"; do
  [ -f "$bin/$p" ] || { echo "make-dist: $bin/$p is missing (build the win64 tree first)" >&2; exit 1; }
done
for tool in wixl zip x86_64-w64-mingw32-strip; do
  command -v "$tool" >/dev/null || { echo "make-dist: $tool is missing (tools/bootstrap.sh installs it)" >&2; exit 1; }
done
pfx=${KWZ_CODESIGN_PFX:-}
if [ -n "$pfx" ]; then
  [ -f "$pfx" ] || { echo "make-dist: KWZ_CODESIGN_PFX names no file: $pfx" >&2; exit 1; }
  command -v osslsigncode >/dev/null || { echo "make-dist: osslsigncode is missing" >&2; exit 1; }
fi

msi=Kwz-$version.msi
zipfile=Kwz-$version-portable.zip
mkdir -p "$out"
out=$(cd "$out" && pwd)
# Packages of an earlier run go first: a failed run leaves none behind.
rm -f "$out/$msi" "$out/$zipfile"
stage=$(mktemp -d "$out/.stage.XXXXXX")
trap 'rm -rf "$stage"' EXIT
folder=$stage/Kwz-$version
mkdir "$folder"

# Signs FILE in place; fails when osslsigncode does.
sign() {
  local signed=$1.signed
  local -a password=()
  if [ -n "${KWZ_CODESIGN_PASSWORD+set}" ]; then password=(-readpass /dev/stdin); fi
  if ! printf '%s' "${KWZ_CODESIGN_PASSWORD:-}" |
    osslsigncode sign -pkcs12 "$pfx" "${password[@]}" -h sha256 -n "Zentrava Kwz" \
      -in "$1" -out "$signed" >"$stage/sign.log" 2>&1; then
    echo "make-dist: could not sign $(basename "$1"):" >&2
    cat "$stage/sign.log" >&2
    exit 1
  fi
  mv "$signed" "$1"
}

for p in "${programs[@]}"; do
  x86_64-w64-mingw32-strip -o "$folder/$p" "$bin/$p"
  if [ -n "$pfx" ]; then sign "$folder/$p"; fi
done

# LEEME.txt for Notepad: CRLF line ends, UTF-8 with its byte order mark.
{
  printf '\357\273\277'
  sed -e "s/@VERSION@/$version/g" -e 's/$/\r/' "$here/LEEME.txt"
} >"$folder/LEEME.txt"

# wixl takes the files' paths relative to the current folder only.
mkdir "$stage/art"
cp "$root/app/art/kwz.ico" "$stage/art/"
(cd "$stage" && wixl -a x64 -D Version="$version" -D BinDir="Kwz-$version" -D ArtDir=art -o "$msi" "$here/kwz.wxs")
if [ -n "$pfx" ]; then sign "$stage/$msi"; fi
(cd "$stage" && zip -q -X -r "$zipfile" "Kwz-$version")

mv -f "$stage/$msi" "$stage/$zipfile" "$out/"
for f in "$msi" "$zipfile"; do
  echo "make-dist: $out/$f ($(stat -c %s "$out/$f") bytes${pfx:+, signed})"
done
