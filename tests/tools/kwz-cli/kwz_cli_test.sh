#!/usr/bin/env bash
# kwz-cli.exe under Wine: usage errors, (un)registration of aeatfact.dll, the
# component's answers with their exit codes, and a sign/verify round trip on
# the demo certificates. Leaves the library unregistered, as it finds it.
set -u
. "$KWZ_SOURCE_DIR/tools/testlib.sh"

cli=$KWZ_BINARY_DIR/bin/kwz-cli.exe
work=$(mktemp -d)
# Whatever happens, the library is left unregistered for the tests after this one.
trap '"$KWZ_WINE" "$cli" desregistrar >/dev/null 2>&1; rm -rf "$work"' EXIT

# Runs kwz-cli; sets rc, out and err (line ends without CR).
run() {
  "$KWZ_WINE" "$cli" "$@" >"$work/out" 2>"$work/err"
  rc=$?
  out=$(tr -d '\r' <"$work/out")
  err=$(tr -d '\r' <"$work/err")
}
has() { [[ "$1" == *"$2"* ]]; }
line() { sed -n "$2p" <<<"$1"; }

# Usage.
run
check "no command: exit 2" test "$rc" = 2
check "no command: says so" has "$err" "Uso incorrecto"
run --help
check "--help: exit 0" test "$rc" = 0
check "--help: lists firmar" has "$out" "kwz-cli firmar FICHERO CIF DESTINO"
check "--help: accents as UTF-8 when redirected" has "$out" "línea de órdenes"
while IFS='|' read -r name args; do
  # shellcheck disable=SC2086
  run $args
  check "$name: exit 2" test "$rc" = 2
  check "$name: usage message" has "$err" "Uso incorrecto"
done <<'CASES'
unknown command|firmarr a b c
firmar with two operands|firmar a b
firmar with four operands|firmar a b c d
registrar with an operand|registrar x
CASES

# Not registered: the object cannot be created.
run desregistrar
check "desregistrar when not registered: exit 0" test "$rc" = 0
run firmar "C:\\no-existe.fp3" B12345674 "C:\\no-existe.fp3kwz"
check "firmar unregistered: exit 2" test "$rc" = 2
check "firmar unregistered: says the object cannot be created" \
  has "$err" 'No se ha podido crear el objeto AEAT, compruebe que tiene registrado el fichero "aeatfact.dll"'
check "firmar unregistered: the reason in words of our own" has "$err" 'no está registrada'
check "firmar unregistered: no system text in another language" eval '! has "$err" "not registered"'
run firmar --cif B12345674 --json "C:\\no-existe.fp3"
check "batch unregistered: exit 2" test "$rc" = 2
check "batch unregistered: says the object cannot be created" has "$err" 'No se ha podido crear el objeto AEAT'
check "batch unregistered: no line for the file" test -z "$out"

# Registered: the component answers (a failure, for files that do not exist).
run registrar
check "registrar: exit 0" test "$rc" = 0
check "registrar: message" has "$out" 'Librería "aeatfact.dll" registrada sin problemas'
run firmar "C:\\no-existe.fp3" B12345674 "C:\\no-existe.fp3kwz"
check "firmar a missing file: exit 1" test "$rc" = 1
code=$(line "$out" 1)
check "firmar a missing file: first line is a two-character code other than 00" \
  eval '[ "${#code}" = 2 ] && [ "$code" != 00 ]'
check "firmar a missing file: second line is the component's message" test -n "$(line "$out" 2)"
run verificar "C:\\no-existe.kwz" "C:\\no-existe.fp3"
check "verificar a missing file: exit 1" test "$rc" = 1
code=$(line "$out" 1)
check "verificar a missing file: two-character code other than 00" eval '[ "${#code}" = 2 ] && [ "$code" != 00 ]'

# Round trip on the demo certificates of the run's prefix, with file names
# that need Unicode on the command line.
printf 'Factura n\303\272mero 1\r\n' >"$work/factura ñ.fp3"
run firmar "Z:$work/factura ñ.fp3" B12345674 "Z:$work/factura ñ.fp3kwz"
check "firmar: exit 0" test "$rc" = 0
check "firmar: code 00" test "$(line "$out" 1)" = 00
check "firmar: detail names the signer's CIF" has "$(line "$out" 2)" B12345674
run verificar "Z:$work/factura ñ.fp3kwz" "Z:$work/extraído.fp3"
check "verificar: exit 0" test "$rc" = 0
check "verificar: code 00" test "$(line "$out" 1)" = 00
check "verificar: the document comes back unchanged" cmp -s "$work/factura ñ.fp3" "$work/extraído.fp3"
run firmar "Z:$work/factura ñ.fp3" 99999999R "Z:$work/otro.fp3kwz"
check "firmar with a CIF/NIF without certificate: exit 1" test "$rc" = 1
# One Base64 character of the third line changed into another.
awk 'NR == 3 { c = substr($0, 1, 1); $0 = (c == "A" ? "B" : "A") substr($0, 2) } { print }' \
  "$work/factura ñ.fp3kwz" >"$work/altered" && mv "$work/altered" "$work/factura ñ.fp3kwz"
echo anterior >"$work/extraído.fp3"
run verificar "Z:$work/factura ñ.fp3kwz" "Z:$work/extraído.fp3"
check "verificar an altered file: exit 1" test "$rc" = 1
check "verificar an altered file: the existing destination survives" test "$(cat "$work/extraído.fp3")" = anterior

run desregistrar
check "desregistrar: exit 0" test "$rc" = 0
check "desregistrar: message" has "$out" 'Librería "aeatfact.dll" des-registrada sin problemas'
run desregistrar
check "desregistrar again: exit 0" test "$rc" = 0
run verificar "C:\\no-existe.kwz" "C:\\no-existe.fp3"
check "verificar after desregistrar: exit 2" test "$rc" = 2

# Without the library beside the program.
mkdir "$work/alone"
cp "$cli" "$work/alone/"
"$KWZ_WINE" "$work/alone/kwz-cli.exe" registrar >"$work/out" 2>"$work/err"
rc=$?
check "registrar without aeatfact.dll: exit 2" test "$rc" = 2
check "registrar without aeatfact.dll: message" has "$(tr -d '\r' <"$work/err")" \
  'No se ha podido registrar la librería "aeatfact.dll"'

finish
