/*
 * Turns a Win32 error code into a short Spanish phrase followed by the code in decimal. It looks
 * the code up in a fixed table of file, disk and network failures, and falls back to a generic
 * phrase.
 */
#include "taxagency/engine/system_error_text.h"

#include <windows.h>

namespace kwz::taxagency {
namespace {

// One row of the table: the code and its phrase, without the code suffix.
struct ErrorText {
  DWORD code;
  const wchar_t* text;
};

// The failures that files, folders, disks and network shares cause.
constexpr ErrorText kTexts[] = {
    {ERROR_FILE_NOT_FOUND, L"el fichero no existe"},
    {ERROR_PATH_NOT_FOUND, L"la carpeta no existe"},
    {ERROR_ACCESS_DENIED, L"acceso denegado"},
    {ERROR_NOT_ENOUGH_MEMORY, L"no hay memoria suficiente"},
    {ERROR_OUTOFMEMORY, L"no hay memoria suficiente"},
    {ERROR_INVALID_DRIVE, L"la unidad no existe"},
    {ERROR_WRITE_PROTECT, L"el disco está protegido contra escritura"},
    {ERROR_NOT_READY, L"la unidad no está preparada"},
    {ERROR_CRC, L"error de lectura del disco"},
    {ERROR_WRITE_FAULT, L"error de escritura en el disco"},
    {ERROR_READ_FAULT, L"error de lectura del disco"},
    {ERROR_SHARING_VIOLATION, L"el fichero está abierto en otro programa"},
    {ERROR_LOCK_VIOLATION, L"otro programa tiene bloqueado el fichero"},
    {ERROR_USER_MAPPED_FILE, L"el fichero está abierto en otro programa"},
    {ERROR_HANDLE_DISK_FULL, L"el disco está lleno"},
    {ERROR_DISK_FULL, L"el disco está lleno"},
    {1295, L"se ha superado la cuota de disco"},  // ERROR_DISK_QUOTA_EXCEEDED
    {ERROR_BAD_NETPATH, L"no se encuentra la ruta de red"},
    {ERROR_BAD_NET_NAME, L"no se encuentra la ruta de red"},
    {ERROR_NETNAME_DELETED, L"se ha perdido la conexión con la carpeta de red"},
    {ERROR_UNEXP_NET_ERR, L"error inesperado de la red"},
    {ERROR_FILE_EXISTS, L"el fichero ya existe"},
    {ERROR_ALREADY_EXISTS, L"el fichero ya existe"},
    {ERROR_INVALID_NAME, L"el nombre del fichero o de la carpeta no es válido"},
    {ERROR_FILENAME_EXCED_RANGE, L"el nombre del fichero es demasiado largo"},
    {ERROR_DIRECTORY, L"el nombre de la carpeta no es válido"},
    {ERROR_DELETE_PENDING, L"el fichero se está borrando"},
    {ERROR_CANT_ACCESS_FILE, L"no se puede acceder al fichero"},
    {ERROR_TIMEOUT, L"se ha agotado el tiempo de espera"},
};

}  // namespace

std::wstring SystemErrorText(unsigned long error) {
  // The suffix is built once, before the search, and prints the code in decimal: 1295 gives "se ha
  // superado la cuota de disco (código 1295)".
  const std::wstring code = L" (código " + std::to_wstring(error) + L")";
  // A linear scan; the first row with a matching code wins.
  for (const ErrorText& entry : kTexts) {
    if (entry.code == error) return entry.text + code;
  }
  return L"error del sistema" + code;
}

}  // namespace kwz::taxagency
