#!/usr/bin/env bash
# make-dist.sh over this build's programs, signed with a code-signing
# certificate made here and thrown away: the two packages, what they hold,
# the version they carry, the signatures (osslsigncode verify), and the
# password kept off command lines and output. Leaves the signed packages in
# test-work/packaging/dist for the installation test.
set -u
. "$KWZ_SOURCE_DIR/tools/testlib.sh"
enter_work_dir packaging

version=$KWZ_VERSION
make_dist=$KWZ_SOURCE_DIR/packaging/make-dist.sh
msi=dist/Kwz-$version.msi
zip=dist/Kwz-$version-portable.zip
has() { [[ "$1" == *"$2"* ]]; }
lacks() { [[ "$1" != *"$2"* ]]; }

# The throwaway certificate, and a password with a space and shell characters.
export KWZ_CODESIGN_PASSWORD='clave de prueba $(no) "ni" esto'
openssl req -x509 -newkey rsa:2048 -nodes -keyout signer.key -out signer.pem -days 2 \
  -subj "/CN=Zentrava Kwz prueba de firma de codigo" \
  -addext "keyUsage=critical,digitalSignature" -addext "extendedKeyUsage=codeSigning" 2>/dev/null
openssl pkcs12 -export -inkey signer.key -in signer.pem -out signer.pfx -passout env:KWZ_CODESIGN_PASSWORD
export KWZ_CODESIGN_PFX=$work/signer.pfx

# osslsigncode through a stand-in that records its command lines.
mkdir shim
cat >shim/osslsigncode <<SH
#!/bin/sh
printf '%s\n' "\$*" >>"$work/osslsigncode-calls"
exec "$(command -v osslsigncode)" "\$@"
SH
chmod +x shim/osslsigncode

PATH=$work/shim:$PATH "$make_dist" "$version" "$KWZ_BINARY_DIR/bin" dist >make-dist.out 2>&1
rc=$?
output=$(cat make-dist.out)
check "signed build: exit 0" test "$rc" = 0
check "signed build: the MSI and the zip, nothing else" \
  test "$(ls -A dist | tr '\n' ' ')" = "Kwz-$version-portable.zip Kwz-$version.msi "
check "signed build: osslsigncode ran once per program and for the MSI" test "$(wc -l <osslsigncode-calls)" = 4
check "the password is on no command line" lacks "$(cat osslsigncode-calls)" "$KWZ_CODESIGN_PASSWORD"
check "the password is not in the output" lacks "$output" "$KWZ_CODESIGN_PASSWORD"

# The portable zip: one folder with the programs and LEEME.txt.
python3 -m zipfile -e "$zip" portable
check "zip: one folder Kwz-$version with the three programs and LEEME.txt" \
  test "$(cd portable && find . -type f | sort | tr '\n' ' ')" \
  = "./Kwz-$version/LEEME.txt ./Kwz-$version/aeatfact.dll ./Kwz-$version/kwz-cli.exe ./Kwz-$version/kwz.exe "
leeme=portable/Kwz-$version/LEEME.txt
check "LEEME.txt: UTF-8 with its byte order mark" test "$(head -c 3 "$leeme" | od -An -tx1 | tr -d ' ')" = efbbbf
check "LEEME.txt: every line ends in CRLF" test "$(grep -c $'\r$' "$leeme")" = "$(wc -l <"$leeme")"
check "LEEME.txt: names the version" grep -q "Zentrava Kwz $version, versión portátil" "$leeme"
check "LEEME.txt: no placeholder left" test "$(grep -c @VERSION@ "$leeme")" = 0

# The MSI: per-user, the build's version, Kwz's upgrade code.
properties=$(msiinfo export "$msi" Property | tr -d '\r')
property() { awk -F'\t' -v p="$1" '$1 == p { print $2 }' <<<"$properties"; }
check "MSI: ProductVersion is the build's" test "$(property ProductVersion)" = "$version"
check "MSI: ProductName" test "$(property ProductName)" = "Zentrava Kwz"
check "MSI: Manufacturer" test "$(property Manufacturer)" = "Zentrava"
check "MSI: Kwz's upgrade code" test "$(property UpgradeCode)" = "{42154DAF-715B-4999-9A83-BAA846C1F6CF}"
check "MSI: no ALLUSERS (a per-user installation)" test -z "$(property ALLUSERS)"
word_count=$(msiinfo suminfo "$msi" | awk '/^Source:/ { print $2 }')
check "MSI: needs no elevation (word count bit 8)" test $(( word_count & 8 )) = 8
check "MSI: for x64" has "$(msiinfo suminfo "$msi")" "Template: x64;"
# The caption is built from the same version as the packages.
check "kwz.exe: its caption carries the version" \
  grep -qaF "Zentrava Kwz: Firmador y verificador según AEAT ($version)" "portable/Kwz-$version/kwz.exe"

# Signatures: the MSI, the programs in the zip and the programs in the MSI.
verify() { osslsigncode verify -in "$1" -CAfile signer.pem >verify.out 2>&1; }
check "osslsigncode verify: the MSI" verify "$msi"
mkdir in-msi
(cd in-msi && msiextract -C . "../$msi" >/dev/null)
for p in kwz.exe kwz-cli.exe aeatfact.dll; do
  check "osslsigncode verify: $p in the zip" verify "portable/Kwz-$version/$p"
  inside=$(find in-msi -name "$p")
  check "osslsigncode verify: $p in the MSI" verify "$inside"
  check "$p: the same file in the zip and in the MSI" cmp -s "$inside" "portable/Kwz-$version/$p"
done
# A signed program changed afterwards no longer verifies.
cp "portable/Kwz-$version/kwz-cli.exe" altered.exe
python3 -c 'import sys; b = bytearray(open(sys.argv[1], "rb").read()); b[40000] ^= 1; open(sys.argv[1], "wb").write(b)' altered.exe
check "osslsigncode verify: refuses an altered program" eval '! verify altered.exe'

# A wrong password: the build fails and leaves no package, not even one of
# an earlier build.
mkdir wrong
cp "$msi" wrong/
KWZ_CODESIGN_PASSWORD='otra clave' "$make_dist" "$version" "$KWZ_BINARY_DIR/bin" wrong >wrong.out 2>&1
rc=$?
check "wrong password: fails" test "$rc" != 0
check "wrong password: says which file could not be signed" grep -q "could not sign kwz.exe" wrong.out
check "wrong password: no package left" test -z "$(ls -A wrong)"

# Without a certificate nothing is signed.
KWZ_CODESIGN_PFX= "$make_dist" "$version" "$KWZ_BINARY_DIR/bin" unsigned >/dev/null 2>&1
mkdir unsigned/x
python3 -m zipfile -e "unsigned/Kwz-$version-portable.zip" unsigned/x
check "unsigned build: kwz.exe carries no signature" eval "! verify unsigned/x/Kwz-$version/kwz.exe"

finish
