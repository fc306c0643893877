#!/usr/bin/env bash
# kwz-cli under Wine: no file of the user's is lost. A destination that is
# the source under another spelling (\\?\, \\.\, case, .\, ..\, a folder
# reached through a link) is refused with 05 and the file stays byte for
# byte, in a batch and in the single-file form; two spellings of one
# destination are one destination; names read from a list are protected as
# names given as arguments are; the user's files that look like temporary
# ones survive a signing; a list that cannot be read or decoded ends with
# exit 2; and each wrong destination gets the message that names it. Needs
# the demo PKI (fixture); registers aeatfact.dll and leaves it unregistered.
set -u
. "$KWZ_SOURCE_DIR/tools/testlib.sh"
enter_work_dir kwz-cli-files
cli=$KWZ_BINARY_DIR/bin/kwz-cli.exe
trap '"$KWZ_WINE" "$cli" desregistrar >/dev/null 2>&1' EXIT
"$KWZ_WINE" "$cli" registrar >/dev/null

# The work folder as Windows names it.
W="Z:${work//\//\\}"
run() {
  "$KWZ_WINE" "$cli" "$@" >out 2>err
  rc=$?
}
# The codes of a batch's text lines (or the lines of a single answer).
codes() { tr -d '\r' <out | cut -f1 | tr '\n' ' ' | sed 's/ $//'; }
has() { grep -aq -- "$2" "$1"; }

# A signed file without extension: verifying it beside itself, or into its
# own folder however spelled, would write the bare document onto it.
mkdir c d t u
printf 'Documento de prueba\r\n' >doc.txt
run firmar doc.txt B12345674 'c\sx'
check "fixture: signed" test "$rc" = 0
cp c/sx sx.orig
ln -s c enlace

# name|expected answer|kwz-cli arguments (eval'd)
while IFS='|' read -r name expected args; do
  eval "argv=($args)"
  run "${argv[@]}"
  check "same file, $name: answers $expected" test "$(codes | cut -d' ' -f1)" = "$expected"
  check "same file, $name: exit 1" test "$rc" = 1
  check "same file, $name: the signed file stays byte for byte" cmp -s c/sx sx.orig
  check "same file, $name: nothing else in the folder" test "$(ls -A c)" = sx
done <<'CASES'
--dir the same text|05|verificar --quiet --dir c 'c\sx'
--dir \\?\|05|verificar --quiet --dir "\\\\?\\$W\\c" 'c\sx'
--dir \\.\|05|verificar --quiet --dir "\\\\.\\$W\\c" 'c\sx'
--dir in upper case|05|verificar --quiet --dir "${W^^}\\C" 'c\sx'
--dir .\|05|verificar --quiet --dir '.\c' "$W\\c\\sx"
--dir ..\|05|verificar --quiet --dir 'c\..\c' 'c\sx'
--dir through a link|05|verificar --quiet --dir enlace 'c\sx'
source spelled \\?\|05|verificar --quiet "\\\\?\\$W\\c\\sx"
source through a link|05|verificar --quiet --dir c 'enlace\sx'
single file, same text|05|verificar 'c\sx' 'c\sx'
single file, \\?\|05|verificar 'c\sx' "\\\\?\\$W\\c\\sx"
single file, \\.\ and case|05|verificar "\\\\.\\$W\\c\\sx" 'C\SX'
single file signing, ..\|05|firmar 'c\sx' B12345674 'd\..\c\sx'
CASES
check "same file: the answer says why" has out "es el propio fichero de origen"

# Two files for one destination spelled two ways: the first is written,
# the second refused, whichever worker runs first.
printf 'Informe\r\n' >R.fp3
run firmar R.fp3 B12345674 'd\R.fp3kwz'
cp d/R.fp3kwz d/R.fp3.kwz
for workers in 1 8; do
  rm -f d/R.fp3
  run verificar --quiet --hilos $workers 'd\R.fp3kwz' "\\\\?\\$W\\d\\R.fp3.kwz"
  check "one destination spelled two ways, $workers workers: 00 then 05" test "$(codes)" = "00 05"
  check "one destination spelled two ways, $workers workers: the first document" cmp -s d/R.fp3 R.fp3
done

# Names from a list: a.kwz is the user's own file, not a's signature.
printf 'Documento a\r\n' >t/a
printf 't\\a\r\nt\\a.kwz\r\n' >lista.txt
printf 't\\a.kwz\r\n' >lista-una.txt
printf 't\\a.kwz\r\nt\\a\r\n' >lista-inversa.txt
printf 't\\a\r\n\\\\?\\%s\\T\\A.KWZ\r\n' "$W" >lista-otra-grafia.txt
while IFS='|' read -r name expected input args; do
  echo 'mío' >t/a.kwz
  rm -f t/a.kwz.kwz
  eval "argv=($args)"
  run "${argv[@]}" <"${input:-/dev/null}"
  check "list, $name: answers $expected" test "$(codes)" = "$expected"
  check "list, $name: exit 1" test "$rc" = 1
  check "list, $name: the user's a.kwz stays" test "$(cat t/a.kwz)" = 'mío'
done <<'CASES'
a list file|05 00||firmar --quiet --cif B12345674 --lista lista.txt
standard input|05 00|lista.txt|firmar --quiet --cif B12345674 --lista -
an argument and the list|05 00||firmar --quiet --cif B12345674 't\a' --lista lista-una.txt
the list in the other order|00 05||firmar --quiet --cif B12345674 --lista lista-inversa.txt
another spelling in the list|05 00||firmar --quiet --cif B12345674 --lista lista-otra-grafia.txt
CASES

# Lists that cannot be read: exit 2 and a message, no name taken.
run verificar --quiet --dir d --lista - <&-
check "list: standard input closed: exit 2" test "$rc" = 2
check "list: standard input closed: says so" has err "entrada estándar"
# Standard input open for writing only: every read of it fails.
: >no-se-lee.txt
run verificar --quiet --dir d --lista - 0>>no-se-lee.txt
check "list: a read error: exit 2" test "$rc" = 2
check "list: a read error: says the list was not read to its end" has err "no se ha podido leer la lista de la entrada estándar hasta el final"
printf 'c\\sx\r\n' | iconv -f UTF-8 -t UTF-16LE >lista16.txt
run verificar --quiet --dir d --lista lista16.txt
check "list in UTF-16: exit 2" test "$rc" = 2
check "list in UTF-16: says it is not UTF-8" has err "no está en UTF-8"
check "list in UTF-16: no name taken" test ! -s out
python3 -c 'print("x" * 100000)' >lista-larga.txt
run verificar --dir d --lista lista-larga.txt
shown=$(tr -d '\r' <out | cut -f2)
check "list, a 100 KB line: 02" test "$(codes)" = 02
check "list, a 100 KB line: shown shortened" test "$shown" = "$(printf 'x%.0s' $(seq 60))…"

# The user's files that look like temporary ones survive a signing into
# their folder (old, closed, and not marked as ours).
users=(kwz2024.tmp KWZCAFE.TMP kwzFFFF.tmp '~kwz0123456789abcdef.tmp')
for f in "${users[@]}"; do echo 'del usuario' >"u/$f" && touch -d 2020-01-01 "u/$f"; done
run firmar --quiet --cif B12345674 --dir u doc.txt
check "the user's .tmp files: signed" test "$(codes)" = 00
for f in "${users[@]}"; do
  check "the user's $f survives" test "$(cat "u/$f")" = 'del usuario'
done

# Messages that name what is wrong.
mkdir carpeta
run verificar --dir 'd\ ' 'c\sx'
check "--dir ending in a space: exit 2" test "$rc" = 2
check "--dir ending in a space: does not exist" has err 'no existe'
while IFS='|' read -r name destination words; do
  run verificar 'c\sx' "$destination"
  check "destination $name: 05" test "$(codes | cut -d' ' -f1)" = 05
  check "destination $name: the message names it" has out "$words"
done <<'CASES'
a folder|carpeta|es una carpeta
CON|CON|reservado de Windows para un dispositivo
NUL|NUL|reservado de Windows para un dispositivo
COM1|COM1|reservado de Windows para un dispositivo
aux.txt|aux.txt|reservado de Windows para un dispositivo
in a folder that does not exist|no-existe\x|la carpeta no existe
CASES
long=$(printf 'n%.0s' $(seq 300))
run verificar 'c\sx' "$long"
check "destination with a name too long: 05" test "$(codes | cut -d' ' -f1)" = 05
check "destination with a name too long: says so" has out "demasiado largo"
check "destination with a name too long: shown shortened" eval '[ "$(sed -n 2p out | wc -c)" -lt 600 ] && has out "…"'
echo x >nul.kwz
run verificar --quiet "\\\\?\\$W\\nul.kwz"
check "batch, destination NUL: 05 with its own message" has out "reserva para un dispositivo"
run verificar $'mal\nnombre.kwz' salida
check "single file: two lines whatever the detail holds" test "$(wc -l <out)" = 2
check "single file: the code first" test "$(codes | cut -d' ' -f1)" = 02

finish
