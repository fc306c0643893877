/*
 * Implements the table's folder, its names and the file helpers on the Win32 API, passing every
 * path through LongPathForm before it reaches CreateFileW, CreateDirectoryW or std::filesystem.
 * Open is the one place files are opened, and WriteBytes, ReadBytes and SameFile all work on the
 * ScopedFile it returns, testing it before use. The folder and the table are each built once, on
 * first call, and kept for the rest of the process.
 */
#include "tests/app/table_of_names.h"

#include <windows.h>

#include <filesystem>
#include <system_error>

#include "runtime/scoped_win.h"
#include "runtime/win_paths.h"

namespace kwz::app::window_test {
namespace {

// Shares reading and writing with any other handle on the same file; callers test the returned
// ScopedFile before using it.
ScopedFile Open(const std::wstring& path, DWORD access, DWORD disposition) {
  return ScopedFile(CreateFileW(LongPathForm(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
}

}  // namespace

const std::wstring& NamesFolder() {
  // Built once, on first call, so the folder stays the same even if the temporary folder changes
  // later in the process.
  static const std::wstring folder = [] {
    std::wstring temp(MAX_PATH + 1, L'\0');
    // GetTempPathW returns the path's length without its terminating null, so the resize trims the
    // buffer to exactly the path, which ends in a backslash; on failure it returns 0 and the
    // string becomes empty.
    temp.resize(GetTempPathW(static_cast<DWORD>(temp.size()), temp.data()));
    // The folder's own name has a space and an ñ, so every path below it holds non-ASCII text from
    // the folder on.
    return FullPathOf(temp + L"kwz nombres ñ");
  }();
  return folder;
}

const std::vector<NamedFile>& TableOfNames() {
  // Built once; the entries' order is the order in which the tests meet them.
  static const std::vector<NamedFile> names{
      {"acentos", L"Facturación año 2024 — José Müller.fp3"},
      {"polaco", L"Łódź zażółć gęślą jaźń.fp3"},
      {"griego", L"Τιμολόγιο Αθήνα ΑΒΓ.fp3"},
      {"emoji", L"📄 factura 🧾 pagada.fp3"},
      // A leading space, doubled spaces, runs of dots and a space before
      // the extension; a dot in the folder's name.
      {"espacios_y_puntos", L"datos.2024\\ acta  (2)... con  espacios .fp3"},
      // More than 300 characters with the folder above; each part within the
      // limit of one name.
      {"nombre_de_300",
       L"Carpeta de facturas del ejercicio 2024 con un nombre muy largo, de más de cien caracteres, ñandú y "
       L"cigüeña\\Αρχείο τιμολογίων με πολύ μεγάλο όνομα για να ξεπεράσει το κλασικό όριο των διαδρομών\\"
       L"Factura número 2024-001 de Łódź, zażółć gęślą jaźń, con un nombre de fichero largo.fp3"},
  };
  return names;
}

std::wstring FullName(const NamedFile& named) { return NamesFolder() + L"\\" + named.relative; }

void MakeFolders(const std::wstring& folder) {
  // The search starts at index 3 to step past a drive root such as "C:\", and each pass creates
  // the prefix up to the next backslash, the last pass (npos) the whole path: "C:\a\b" gives
  // "C:\a", then "C:\a\b". CreateDirectoryW's result is ignored, so a folder that already exists
  // does not stop the loop.
  for (size_t at = folder.find(L'\\', 3); ; at = folder.find(L'\\', at + 1)) {
    CreateDirectoryW(LongPathForm(folder.substr(0, at)).c_str(), nullptr);
    if (at == std::wstring::npos) break;
  }
}

void WriteBytes(const std::wstring& path, std::string_view bytes) {
  // CREATE_ALWAYS replaces any existing file of that name.
  ScopedFile file = Open(path, GENERIC_WRITE, CREATE_ALWAYS);
  DWORD written = 0;
  // One WriteFile call with the whole buffer; if the open failed, nothing is written.
  if (file) WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

std::string ReadBytes(const std::wstring& path) {
  ScopedFile file = Open(path, GENERIC_READ, OPEN_EXISTING);
  std::string bytes;
  // Reads 4096 octets at a time until ReadFile fails or reports zero octets at the end of the
  // file; a file that did not open yields an empty string.
  char buffer[4096];
  DWORD read = 0;
  while (file && ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr) && read > 0) bytes.append(buffer, read);
  return bytes;
}

void RemoveTree(const std::wstring& path) {
  std::error_code ignored;
  // The error_code overload reports errors instead of throwing, and they are dropped, so a path
  // that does not exist is no error.
  std::filesystem::remove_all(LongPathForm(path), ignored);
}

bool SameFile(const std::wstring& a, const std::wstring& b) {
  BY_HANDLE_FILE_INFORMATION infoA{}, infoB{};
  // Access 0 opens the file without read or write rights, which is enough for
  // GetFileInformationByHandle.
  const ScopedFile fileA = Open(a, 0, OPEN_EXISTING), fileB = Open(b, 0, OPEN_EXISTING);
  // The volume serial number and the 64-bit file index together identify one file, so two
  // different names for the same file compare equal.
  return fileA && fileB && GetFileInformationByHandle(fileA.get(), &infoA) &&
         GetFileInformationByHandle(fileB.get(), &infoB) &&
         infoA.dwVolumeSerialNumber == infoB.dwVolumeSerialNumber && infoA.nFileIndexHigh == infoB.nFileIndexHigh &&
         infoA.nFileIndexLow == infoB.nFileIndexLow;
}

}  // namespace kwz::app::window_test
