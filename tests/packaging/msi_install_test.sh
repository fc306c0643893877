#!/usr/bin/env bash
# The packages that packaging_test built, under Wine, in a prefix of this
# test's own (test-work/msi-install/prefix) with its own wineserver, stopped
# at the end: installing the MSI for the current user, upgrading it to a
# newer version, refusing an older one, uninstalling it without a trace, and
# the portable zip's programs run from a folder with a space in its name.
#
# Wine's HKEY_CLASSES_ROOT is the machine's classes only, where Windows
# merges the user's Software\Classes over them. For the checks that go
# through HKEY_CLASSES_ROOT (creating the component, opening a .kwz) the test
# gives Wine that merged view: it copies the package's class keys from the
# user's classes to the machine's, and deletes the copies again afterwards.
set -u
. "$KWZ_SOURCE_DIR/tools/testlib.sh"
enter_work_dir msi-install

version=$KWZ_VERSION
IFS=. read -r major minor patch tweak <<<"$version"
newer=$major.$minor.$((patch + 1)).$tweak  # the installer compares the first three numbers
msi=$KWZ_BINARY_DIR/test-work/packaging/dist/Kwz-$version.msi
zip=$KWZ_BINARY_DIR/test-work/packaging/dist/Kwz-$version-portable.zip
for f in "$msi" "$zip"; do
  [ -f "$f" ] || { echo "msi_install_test: $f is missing (packaging_test makes it)" >&2; exit 1; }
done
env -u KWZ_CODESIGN_PFX "$KWZ_SOURCE_DIR/packaging/make-dist.sh" "$newer" "$KWZ_BINARY_DIR/bin" newer >/dev/null ||
  exit 1
newer_msi=$work/newer/Kwz-$newer.msi

export WINEPREFIX=$work/prefix KWZ_WINEPREFIX=$work/prefix
. "$KWZ_SOURCE_DIR/tools/wine/env.sh"
. "$KWZ_SOURCE_DIR/tools/xvfb.sh"
if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then kwz_xvfb_start || exit 1; fi
program_pid=
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
  "$KWZ_WINESERVER" -k >/dev/null 2>&1
  kwz_xvfb_stop
}
trap cleanup EXIT
kwz_wine_prefix_ready || exit 1
"$KWZ_WINESERVER" -p  # one server for the whole test (restarts cost seconds)
"$KWZ_SOURCE_DIR/tools/pki/setup-pki.sh" "$KWZ_BINARY_DIR" "$WINEPREFIX" >/dev/null || exit 1

user=$(id -un)
home=$WINEPREFIX/drive_c/users/$user
install_dir=$home/AppData/Local/Programs/Kwz
install_dir_win="C:\\users\\$user\\AppData\\Local\\Programs\\Kwz"
reg_text() { sed 's/\\/\\\\/g' <<<"$1"; }  # a path as a .reg file writes it
install_reg=$(reg_text "$install_dir_win")
shortcut="$home/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Zentrava Kwz.lnk"
clsid='{1DE43822-BF95-41F5-956E-84793A8C4725}'
class_keys=(.kwz AEAT.DocFirmadoBase64 AEATFACT.AeatFactCtl AEATFACT.AeatFactCtl.1 "CLSID\\$clsid")
mkdir docs
printf 'Factura 2024-001: 1.210,00 EUR\r\n' >docs/factura.fp3

# Runs a Windows program in the test's prefix; sets rc and out (no CRs).
run() {
  "$KWZ_WINE" "$@" >"$work/out" 2>"$work/err"
  rc=$?
  out=$(tr -d '\r' <"$work/out")
}
has() { [[ "$1" == *"$2"* ]]; }

# The keys given, under the root given, as `reg export` writes them (UTF-8,
# no blank lines).
export_keys() {  # ROOT KEY...
  local root=$1 key
  shift
  for key in "$@"; do
    if "$KWZ_WINE" reg export "$root\\Software\\Classes\\$key" "Z:$work/key.reg" /y >/dev/null 2>&1; then
      iconv -f UTF-16 -t UTF-8 "$work/key.reg" | tr -d '\r' | grep -v -e '^Windows Registry Editor' -e '^$'
    else
      echo "(no key $root\\Software\\Classes\\$key)"
    fi
  done
}

# The machine's classes, merged with the user's as Windows does (see above).
merge_user_classes() {
  local key
  for key in "${class_keys[@]}"; do
    "$KWZ_WINE" reg copy "HKCU\\Software\\Classes\\$key" "HKLM\\Software\\Classes\\$key" /s /f >/dev/null 2>&1
  done
}
unmerge_user_classes() {
  local key
  for key in "${class_keys[@]}"; do
    "$KWZ_WINE" reg delete "HKLM\\Software\\Classes\\$key" /f >/dev/null 2>&1
  done
}

# One line per installed Kwz in "Apps & features": its version.
installed_versions() {
  local root
  for root in HKCU HKLM; do
    "$KWZ_WINE" reg export "$root\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall" "Z:$work/arp.reg" /y \
      >/dev/null 2>&1 || continue
    iconv -f UTF-16 -t UTF-8 "$work/arp.reg" | tr -d '\r' | awk -F'"' '
      /^\[/ { name = ""; shown = "" }
      /^"DisplayName"=/ { name = $4 }
      /^"DisplayVersion"=/ { shown = $4 }
      name == "Zentrava Kwz" && shown != "" { print shown; name = "" }'
  done
}

# Waits for a Windows process whose command line holds both texts; prints its PID.
wait_for_process() {
  local i pid
  for i in $(seq 1 60); do
    pid=$(ps -eo pid=,args= | grep -F -- "$1" | grep -F -- "$2" | grep -v grep | awk '{ print $1 }' | head -1)
    if [ -n "$pid" ] && xwininfo -root -tree 2>/dev/null | grep -qF '"Zentrava Kwz: Firmador y verificador según AEAT ('; then
      echo "$pid"
      return 0
    fi
    sleep 0.5
  done
  return 1
}

# What the prefix holds that names Kwz, to compare before and after.
traces() {
  # The registry files are written when the server stops.
  "$KWZ_WINESERVER" -k
  "$KWZ_WINESERVER" -w
  (cd "$WINEPREFIX/drive_c" && find . -type f) | sort >"$work/files.$1"
  # Product and upgrade codes are also written "packed" (hex digits reordered).
  local codes
  codes=$(for m in "$msi" "$newer_msi"; do msiinfo export "$m" Property | awk -F'\t' '$1 == "ProductCode" { print $2 }'; done
          echo '{42154DAF-715B-4999-9A83-BAA846C1F6CF}')
  local pattern
  pattern=$(python3 - $codes <<'PY'
import sys
words = ["zentrava", "kwz\\.exe", "kwz-cli", "aeatfact", "docfirmadobase64", "\\.kwz\\]", "1de43822"]
for code in sys.argv[1:]:
    h = code.strip("{}").replace("-", "")
    packed = h[:8][::-1] + h[8:12][::-1] + h[12:16][::-1] + "".join(h[i + 1] + h[i] for i in range(16, 32, 2))
    words += [h[:8], packed]
print("|".join(words))
PY
)
  grep -hiE "$pattern" "$WINEPREFIX/user.reg" "$WINEPREFIX/system.reg" | sed 's/\] [0-9]*$/]/' | sort -u \
    >"$work/registry.$1"
  "$KWZ_WINESERVER" -p
}

traces before

# Installing.
run msiexec /i "Z:$msi" /qn
check "install: msiexec succeeds" test "$rc" = 0
for p in kwz.exe kwz-cli.exe aeatfact.dll; do
  check "install: $p in %LOCALAPPDATA%\\Programs\\Kwz, as packaged" \
    cmp -s "$install_dir/$p" <(python3 -c 'import sys, zipfile; sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))' \
      "$zip" "Kwz-$version/$p")
done
check "install: Kwz $version in Apps & features" test "$(installed_versions)" = "$version"
check "install: Start menu shortcut" test -f "$shortcut"
check "install: the shortcut points to the installed program" grep -qaF "$install_dir_win\\kwz.exe" "$shortcut"

exe_reg=$install_reg\\\\kwz.exe
check "install: the four keys of the .kwz association for the current user" test "$(export_keys HKCU .kwz AEAT.DocFirmadoBase64)" = "[HKEY_CURRENT_USER\\Software\\Classes\\.kwz]
@=\"AEAT.DocFirmadoBase64\"
[HKEY_CURRENT_USER\\Software\\Classes\\AEAT.DocFirmadoBase64]
@=\"Documento firmado según AEAT en Base-64\"
[HKEY_CURRENT_USER\\Software\\Classes\\AEAT.DocFirmadoBase64\\DefaultIcon]
@=\"$exe_reg,0\"
[HKEY_CURRENT_USER\\Software\\Classes\\AEAT.DocFirmadoBase64\\shell]
[HKEY_CURRENT_USER\\Software\\Classes\\AEAT.DocFirmadoBase64\\shell\\open]
[HKEY_CURRENT_USER\\Software\\Classes\\AEAT.DocFirmadoBase64\\shell\\open\\command]
@=\"\\\"$exe_reg\\\" \\\"%1\\\"\""
export_keys HKCU AEATFACT.AeatFactCtl AEATFACT.AeatFactCtl.1 "CLSID\\$clsid" >component-keys.msi
check "install: the component's class keys for the current user" \
  grep -qF "@=\"$install_reg\\\\aeatfact.dll\"" component-keys.msi
check "install: nothing written for the whole machine" \
  test "$(export_keys HKLM "${class_keys[@]}" | grep -c '^\[')" = 0

merge_user_classes
cli="$install_dir_win\\kwz-cli.exe"
run "$cli" firmar "Z:$work/docs/factura.fp3" B12345674 "Z:$work/docs/factura firmada.kwz"
check "installed kwz-cli: AEATFACT.AeatFactCtl signs (exit 0)" test "$rc" = 0
check "installed kwz-cli: code 00" test "$(head -1 <<<"$out")" = 00
run "$cli" verificar "Z:$work/docs/factura firmada.kwz" "Z:$work/docs/extraida.fp3"
check "installed kwz-cli: the signed file verifies" test "$rc" = 0
check "installed kwz-cli: the document comes back unchanged" cmp -s docs/factura.fp3 docs/extraida.fp3

run start /unix "$work/docs/factura firmada.kwz"
program_pid=$(wait_for_process 'Programs\Kwz\kwz.exe' 'factura firmada.kwz')
check "association: opening a .kwz starts the installed program on it" test -n "$program_pid"
[ -n "$program_pid" ] && kill "$program_pid"
program_pid=
unmerge_user_classes

# Upgrading: one copy, the new version; an older package is refused.
run msiexec /i "Z:$newer_msi" /qn
check "upgrade: msiexec succeeds" test "$rc" = 0
check "upgrade: one Kwz in Apps & features, version $newer" test "$(installed_versions)" = "$newer"
check "upgrade: the three programs, once" test "$(ls "$install_dir" | tr '\n' ' ')" = "aeatfact.dll kwz-cli.exe kwz.exe "
check "upgrade: one Start menu shortcut" test "$(ls "$(dirname "$shortcut")" | grep -c 'Kwz')" = 1
check "upgrade: the association still names the installed program" \
  has "$(export_keys HKCU 'AEAT.DocFirmadoBase64\shell\open\command')" "$exe_reg"
run msiexec /i "Z:$msi" /qn
check "downgrade: the older package is refused" test "$rc" != 0
check "downgrade: Kwz $newer stays, alone" test "$(installed_versions)" = "$newer"

# Uninstalling: nothing of Kwz left.
run msiexec /x "Z:$newer_msi" /qn
check "uninstall: msiexec succeeds" test "$rc" = 0
check "uninstall: the program folder is gone" test ! -e "$install_dir"
check "uninstall: the Start menu shortcut is gone" test ! -e "$shortcut"
check "uninstall: gone from Apps & features" test -z "$(installed_versions)"
traces after
check "uninstall: no file left behind" test -z "$(comm -13 files.before files.after)"
check "uninstall: nothing of Kwz left in HKCU or HKLM" test -z "$(comm -13 registry.before registry.after)"
comm -13 files.before files.after | sed 's/^/left: /'
comm -13 registry.before registry.after | sed 's/^/left: /'

# The portable programs, from a folder with a space in its name.
mkdir "Carpeta con espacios"
python3 -m zipfile -e "$zip" "Carpeta con espacios"
folder="$work/Carpeta con espacios/Kwz-$version"
folder_win=Z:$(sed 's|/|\\|g' <<<"$folder")
run "$folder/kwz-cli.exe" registrar
check "portable kwz-cli: registrar" test "$rc" = 0
export_keys HKCU AEATFACT.AeatFactCtl AEATFACT.AeatFactCtl.1 "CLSID\\$clsid" >component-keys.registered
check "the MSI writes the component's keys as DllRegisterServer does" test "$(cat component-keys.msi)" = \
  "$(python3 -c 'import sys; print(open(sys.argv[1]).read().replace(sys.argv[2], sys.argv[3]), end="")' \
    component-keys.registered "$(reg_text "$folder_win")" "$install_reg")"
run "$folder/kwz-cli.exe" firmar "Z:$work/docs/factura.fp3" B12345674 "Z:$work/docs/portable.kwz"
check "portable kwz-cli: signs (code 00)" test "$rc $(head -1 <<<"$out")" = "0 00"
"$KWZ_WINE64" "$folder/kwz.exe" >/dev/null 2>&1 &
program_pid=$(wait_for_process 'Carpeta con espacios' 'kwz.exe')
check "portable kwz.exe: runs from a folder with a space in its name" test -n "$program_pid"
[ -n "$program_pid" ] && kill "$program_pid"
program_pid=
run "$folder/kwz-cli.exe" desregistrar
check "portable kwz-cli: desregistrar" test "$rc" = 0

finish
