#include "tools/kwz-cli/commands.h"

#include <windows.h>

#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/scoped_win.h"
#include "runtime/win_paths.h"
#include "runtime/win_text.h"
#include "signing/com_component_factory.h"
#include "signing/component_error.h"
#include "tools/kwz-cli/console_text.h"

namespace kwz::cli {

namespace {

constexpr char kHelp[] =
    "kwz-cli: firma y verifica ficheros según AEAT desde la línea de órdenes.\r\n"
    "\r\n"
    "Uso:\r\n"
    "  kwz-cli firmar FICHERO CIF DESTINO\r\n"
    "      Firma FICHERO con el certificado del usuario que corresponde al CIF/NIF\r\n"
    "      indicado y guarda el documento firmado en DESTINO.\r\n"
    "  kwz-cli verificar FIRMADO DESTINO\r\n"
    "      Verifica la firma de FIRMADO (necesita conexión a Internet) y guarda el\r\n"
    "      documento que contiene en DESTINO.\r\n"
    "  kwz-cli registrar\r\n"
    "      Registra la librería \"aeatfact.dll\" de la carpeta del programa.\r\n"
    "  kwz-cli desregistrar\r\n"
    "      Desregistra la librería \"aeatfact.dll\" (no la borra).\r\n"
    "  kwz-cli --help\r\n"
    "      Muestra esta ayuda.\r\n"
    "\r\n"
    "Firmar y verificar escriben dos líneas en la salida estándar: el código de\r\n"
    "estado (\"00\" = correcto) y el detalle (los datos del certificado o del\r\n"
    "firmante, o el mensaje de error del componente). Los errores van a la salida\r\n"
    "de errores.\r\n"
    "\r\n"
    "Códigos de salida:\r\n"
    "  0  correcto\r\n"
    "  1  el componente AEAT ha respondido con un error, la llamada ha fallado o\r\n"
    "     la librería no ha podido registrarse o desregistrarse\r\n"
    "  2  uso incorrecto, o no se ha podido crear el objeto AEAT o cargar la\r\n"
    "     librería \"aeatfact.dll\"\r\n"
    "\r\n"
    "Texto: en una consola se escribe en Unicode; redirigida a un fichero o a una\r\n"
    "tubería, la salida va en UTF-8 (sin BOM), con fin de línea CR LF.\r\n";

constexpr std::string_view kNewLine = "\r\n";

// Joins the parts into one text (chains of operator+ trip a false -Wrestrict
// warning of GCC 12).
std::string Concat(std::initializer_list<std::string_view> parts) {
  size_t size = 0;
  for (std::string_view part : parts) size += part.size();
  std::string text;
  text.reserve(size);
  for (std::string_view part : parts) text.append(part);
  return text;
}

std::string Quoted(std::string_view text) {
  return Concat({"\"", text, "\""});
}

int UsageError(std::string_view reason) {
  PrintError(Concat({"Uso incorrecto: ", reason, kNewLine, "Escriba \"kwz-cli --help\" para ver la ayuda.", kNewLine}));
  return kExitUnavailable;
}

std::string HresultText(HRESULT hr) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(hr));
  return code;
}

// FIRMA or VERIFICA through the same caller as the window: creation and the
// call fail separately.
template <typename Operation>
int CallComponent(Operation operation) {
  std::unique_ptr<signing::TaxAgencyComponent> component;
  try {
    component = signing::ComComponentFactory().Create();
  } catch (const signing::EComponentCreateError& e) {
    PrintError(Concat({"No se ha podido crear el objeto AEAT, compruebe que tiene registrado el fichero ",
                       Quoted(signing::kLibraryFileName), kNewLine, "Error: ", e.Message(), kNewLine}));
    return kExitUnavailable;
  }
  try {
    const signing::ComponentResult result = operation(*component);
    PrintOut(Concat({result.StatusCode, kNewLine, result.Detail, kNewLine}));
    return result.Succeeded() ? kExitSuccess : kExitFailure;
  } catch (const signing::EComponentError& e) {
    PrintError(Concat({"Error en la llamada al objeto AEAT: ", e.Message(), kNewLine}));
    return kExitFailure;
  }
}

// aeatfact.dll beside this program.
std::wstring LibraryPath() {
  const std::wstring folder = FolderOf(ModuleFileNameW());
  const std::wstring name = Utf8ToWide(signing::kLibraryFileName);
  return folder.empty() ? name : folder + L"\\" + name;
}

// Loads the library and runs its DllRegisterServer or DllUnregisterServer.
int CallRegistrationEntry(const char* entryName, std::string_view doneText, std::string_view failedText) {
  const std::wstring path = LibraryPath();
  const std::string library = Quoted(signing::kLibraryFileName);
  const ScopedLibrary module(LoadLibraryExW(LongPathForm(path).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
  if (!module) {
    PrintError(Concat({failedText, library, kNewLine, "Error: no se puede cargar ", Quoted(WideToUtf8(path)), kNewLine}));
    return kExitUnavailable;
  }
  using Entry = HRESULT(STDAPICALLTYPE*)();
  const auto entry = reinterpret_cast<Entry>(reinterpret_cast<void (*)()>(GetProcAddress(module.get(), entryName)));
  if (!entry) {
    PrintError(Concat({failedText, library, kNewLine, "Error: la librería no tiene ", entryName, kNewLine}));
    return kExitUnavailable;
  }
  const HRESULT hr = entry();
  if (hr != S_OK) {
    PrintError(Concat({failedText, library, kNewLine, "Error: ", entryName, " ha devuelto ", HresultText(hr), kNewLine}));
    return kExitFailure;
  }
  PrintOut(Concat({"Librería ", library, doneText, kNewLine}));
  return kExitSuccess;
}

}  // namespace

int RunCommand(const std::vector<std::string>& args) {
  if (args.empty()) return UsageError("falta la orden");
  const std::string& command = args[0];
  const size_t operands = args.size() - 1;
  if (command == "--help" || command == "-h" || command == "/?") {
    PrintOut(kHelp);
    return kExitSuccess;
  }
  if (command == "firmar") {
    if (operands != 3) return UsageError("firmar necesita FICHERO, CIF y DESTINO");
    return CallComponent([&](signing::TaxAgencyComponent& c) { return c.Firma(args[1], args[2], args[3]); });
  }
  if (command == "verificar") {
    if (operands != 2) return UsageError("verificar necesita FIRMADO y DESTINO");
    return CallComponent([&](signing::TaxAgencyComponent& c) { return c.Verifica(args[1], args[2]); });
  }
  if (command == "registrar") {
    if (operands != 0) return UsageError("registrar no lleva argumentos");
    return CallRegistrationEntry("DllRegisterServer", " registrada sin problemas",
                                 "No se ha podido registrar la librería ");
  }
  if (command == "desregistrar") {
    if (operands != 0) return UsageError("desregistrar no lleva argumentos");
    return CallRegistrationEntry("DllUnregisterServer", " des-registrada sin problemas",
                                 "No se ha podido des-registrar la librería ");
  }
  return UsageError(Concat({"orden desconocida ", Quoted(command)}));
}

}  // namespace kwz::cli
