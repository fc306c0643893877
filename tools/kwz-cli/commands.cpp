/*
 * RunCommand dispatches on the first argument. It handles the help spellings itself, hands firmar
 * and verificar to RunSigningCommand, and sends registrar and desregistrar to
 * CallRegistrationEntry; anything else is a usage error. RunSigningCommand lets ParseCommand
 * choose between a batch, which goes whole to RunBatch, and a single file, which CallComponent
 * signs or verifies through one freshly created component. Results go to standard output and
 * errors to standard error, and every path ends in kExitSuccess, kExitFailure or kExitUnavailable.
 */
#include "tools/kwz-cli/commands.h"

#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/quoted.h"
#include "runtime/scoped_win.h"
#include "runtime/win_paths.h"
#include "runtime/win_text.h"
#include "signing/com_component_factory.h"
#include "signing/component_error.h"
#include "tools/kwz-cli/batch_options.h"
#include "tools/kwz-cli/batch_run.h"
#include "tools/kwz-cli/concat.h"
#include "tools/kwz-cli/console_text.h"
#include "tools/kwz-cli/file_outcome.h"

namespace kwz::cli {

namespace {

// Printed unchanged by PrintOut, so its lines end in CR LF like every other text here; the exit
// codes it lists are the ones the functions below return.
constexpr char kHelp[] =
    "kwz-cli: firma y verifica ficheros según AEAT desde la línea de órdenes.\r\n"
    "\r\n"
    "Uso:\r\n"
    "  kwz-cli firmar --cif CIF [opciones] FICHERO...\r\n"
    "      Firma cada FICHERO con el certificado del usuario que corresponde al\r\n"
    "      CIF/NIF: X se firma en X.kwz y R.fp3 en R.fp3kwz, junto a él o en --dir.\r\n"
    "  kwz-cli verificar [opciones] FIRMADO...\r\n"
    "      Verifica cada FIRMADO (necesita conexión a Internet) y guarda el\r\n"
    "      documento que contiene: X.kwz en X y R.fp3kwz en R.fp3, junto a él o en\r\n"
    "      --dir.\r\n"
    "  kwz-cli firmar FICHERO CIF DESTINO\r\n"
    "  kwz-cli verificar FIRMADO DESTINO\r\n"
    "      Un solo fichero con el destino indicado (si DESTINO acaba en .kwz o\r\n"
    "      .fp3kwz, son dos ficheros firmados que verificar).\r\n"
    "  kwz-cli registrar\r\n"
    "      Registra la librería \"aeatfact.dll\" de la carpeta del programa.\r\n"
    "  kwz-cli desregistrar\r\n"
    "      Desregistra la librería \"aeatfact.dll\" (no la borra).\r\n"
    "  kwz-cli --help\r\n"
    "      Muestra esta ayuda.\r\n"
    "\r\n"
    "Opciones de firmar y verificar:\r\n"
    "  --cif CIF        (firmar) el CIF/NIF del certificado con que se firma.\r\n"
    "  --sello URL      (firmar) pide a esa autoridad de sellado de tiempo (RFC\r\n"
    "                   3161, http o https) un sello para cada firma; sin un\r\n"
    "                   sello válido, código 14 y no se escribe nada.\r\n"
    "  --nif NIF        (verificar) el fichero solo es válido si lo firma este\r\n"
    "                   CIF/NIF; si no, código 31 y no se escribe nada.\r\n"
    "  --dir CARPETA    escribe los destinos en CARPETA (debe existir).\r\n"
    "  --lista FICHERO  lee más nombres de FICHERO, uno por línea, en UTF-8;\r\n"
    "                   \"-\" es la entrada estándar. Mientras se lee, un fichero\r\n"
    "                   cuyo destino ya existe espera al final de la lista (un\r\n"
    "                   nombre posterior podría ser ese destino).\r\n"
    "  --hilos N        cuántos ficheros se tratan a la vez, de 1 a 8 (por\r\n"
    "                   omisión, dos por procesador).\r\n"
    "  --json           una línea JSON por fichero en lugar de texto.\r\n"
    "  --quiet          sin progreso ni resumen en la salida de errores.\r\n"
    "  --               lo que sigue son nombres de fichero.\r\n"
    "Cada hilo trata sus ficheros con un objeto AEAT propio; los ficheros empiezan\r\n"
    "en el orden dado y las respuestas salen en ese orden. Un fichero que falla no\r\n"
    "detiene los demás, no escribe nada y deja intacto un destino que ya existía.\r\n"
    "Un destino que ya existe se sustituye si el fichero se firma o verifica bien.\r\n"
    "Un destino que es el propio fichero u otro del lote, se escriba como se\r\n"
    "escriba (mayúsculas, \\\\?\\, .\\, ..\\, un enlace), no se sobrescribe\r\n"
    "(código 05).\r\n"
    "\r\n"
    "Salida por lotes: una línea por fichero en la salida estándar, con el código\r\n"
    "(\"00\" = correcto), el fichero, el destino y el detalle separados por\r\n"
    "tabuladores. Con --json, un objeto por línea: \"fichero\", \"destino\",\r\n"
    "\"codigo\", \"correcto\", \"mensaje\" y \"firmantes\": una lista con \"titular\",\r\n"
    "\"cifNif\", \"emisor\", \"numeroSerie\", \"validoHasta\" (AAAA-MM-DD) y\r\n"
    "\"fechaFirma\" (AAAA-MM-DDThh:mm:ssZ) de cada firmante, vacía si falla, y\r\n"
    "\"atributosFirmados\" (false: firma directa del documento, sin fecha), y\r\n"
    "\"sello\" con \"fecha\" y \"autoridad\" si la firma lleva un sello de tiempo. En\r\n"
    "una consola, la salida de errores muestra el progreso y al final un resumen.\r\n"
    "\r\n"
    "Un solo fichero: dos líneas en la salida estándar, el código de estado y el\r\n"
    "detalle (los datos del certificado o del firmante, o el mensaje de error\r\n"
    "del componente). Los errores van a la salida de errores.\r\n"
    "\r\n"
    "Algunos códigos de respuesta del componente:\r\n"
    "  14 la autoridad de sellado de tiempo (--sello) no ha dado un sello válido\r\n"
    "  24 el certificado no procede de una autoridad de confianza (cadena que la\r\n"
    "     comprobación del sistema no acepta)\r\n"
    "  31 el fichero no está firmado por el CIF/NIF de --nif\r\n"
    "  32 el certificado no sirve para firmar documentos (su uso de clave no\r\n"
    "     permite la firma digital); al firmar, se rechaza antes de abrir la clave\r\n"
    "  33 el sello de tiempo de la firma no es válido\r\n"
    "\r\n"
    "Códigos de salida:\r\n"
    "  0  correcto (todos los ficheros del lote)\r\n"
    "  1  el componente AEAT ha respondido con un error (para algún fichero), la\r\n"
    "     llamada ha fallado o la librería no ha podido registrarse o\r\n"
    "     desregistrarse\r\n"
    "  2  uso incorrecto; no se ha podido crear el objeto AEAT o cargar la\r\n"
    "     librería \"aeatfact.dll\"; no existe la carpeta de --dir o la lista; la\r\n"
    "     lista no se ha podido leer entera o no está en UTF-8; el componente\r\n"
    "     instalado no admite --nif\r\n"
    "\r\n"
    "Texto: en una consola se escribe en Unicode; redirigida a un fichero o a una\r\n"
    "tubería, la salida va en UTF-8 (sin BOM), con fin de línea CR LF.\r\n";

// Appended after each printed line so that output matches the CR LF endings of kHelp.
constexpr std::string_view kNewLine = "\r\n";

// Usage errors return kExitUnavailable, the same exit code 2 that the help gives for an
// unavailable component or library.
int UsageError(std::string_view reason) {
  PrintError(Concat({"Uso incorrecto: ", reason, kNewLine, "Escriba \"kwz-cli --help\" para ver la ayuda.", kNewLine}));
  return kExitUnavailable;
}

// The cast to unsigned long prints a failing (negative) HRESULT as its bit pattern. S_FALSE (1),
// for instance, becomes "0x00000001": ten characters plus the terminator, within the 16 of `code`.
std::string HresultText(HRESULT hr) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(hr));
  return code;
}

// FIRMA or VERIFICA through the same caller as the window: creation and the
// call fail separately.
template <typename Operation>
int CallComponent(Operation operation) {
  // Created in its own try block so that a creation failure maps to exit 2 and a failing call to
  // exit 1.
  std::unique_ptr<signing::TaxAgencyComponent> component;
  try {
    component = signing::ComComponentFactory().Create();
  } catch (const signing::EComponentCreateError& e) {
    PrintError(ComponentUnavailableText(e.Message()));
    return kExitUnavailable;
  }
  try {
    const signing::ComponentResult result = operation(*component);
    // Two lines whatever the detail holds (a certificate's name may carry
    // line ends).
    PrintOut(Concat({OneLine(result.StatusCode), kNewLine, OneLine(result.Detail), kNewLine}));
    // A failure answered by the component still prints both lines; only the exit code tells it
    // apart.
    return result.Succeeded() ? kExitSuccess : kExitFailure;
  } catch (const signing::EComponentError& e) {
    PrintError(Concat({"Error en la llamada al objeto AEAT: ", e.Message(), kNewLine}));
    return kExitFailure;
  }
}

// aeatfact.dll beside this program.
std::wstring LibraryPath() {
  // With the program at C:\Tools\kwz-cli.exe and the library name N, the result is C:\Tools\N. An
  // empty folder leaves the bare name.
  const std::wstring folder = FolderOf(ModuleFileNameW());
  const std::wstring name = Utf8ToWide(signing::kLibraryFileName);
  return folder.empty() ? name : folder + L"\\" + name;
}

// Loads the library and runs its DllRegisterServer or DllUnregisterServer.
int CallRegistrationEntry(const char* entryName, std::string_view doneText, std::string_view failedText) {
  const std::wstring path = LibraryPath();
  // Quoted once and used in every message below.
  const std::string library = Quoted(signing::kLibraryFileName);
  // By its full path; what it needs, from its own folder or the system's.
  const ScopedLibrary module(LoadLibraryExW(LongPathForm(path).c_str(), nullptr,
                                            LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS));
  // A library that cannot be loaded counts as unavailable, so the exit code is 2.
  if (!module) {
    PrintError(Concat({failedText, library, kNewLine, "Error: no se puede cargar ", Quoted(WideToUtf8(path)), kNewLine}));
    return kExitUnavailable;
  }
  using Entry = HRESULT(STDAPICALLTYPE*)();
  // GetProcAddress gives a FARPROC. Going through void (*)() is the form GCC's
  // -Wcast-function-type accepts when converting between unrelated function pointer types.
  const auto entry = reinterpret_cast<Entry>(reinterpret_cast<void (*)()>(GetProcAddress(module.get(), entryName)));
  // A library lacking the entry point is also unavailable, so the exit code is 2.
  if (!entry) {
    PrintError(Concat({failedText, library, kNewLine, "Error: la librería no tiene ", entryName, kNewLine}));
    return kExitUnavailable;
  }
  const HRESULT hr = entry();
  // Only S_OK counts as done. Other success codes such as S_FALSE also give exit 1 with their hex
  // text.
  if (hr != S_OK) {
    PrintError(Concat({failedText, library, kNewLine, "Error: ", entryName, " ha devuelto ", HresultText(hr), kNewLine}));
    return kExitFailure;
  }
  PrintOut(Concat({"Librería ", library, doneText, kNewLine}));
  return kExitSuccess;
}

// firmar and verificar, in the single-file form or as a batch.
int RunSigningCommand(const std::vector<std::string>& args) {
  // ParseCommand checks the options and operands and chooses the form; only kSingle falls through
  // to the code below.
  const ParsedCommand parsed = ParseCommand(args);
  switch (parsed.form) {
    case ParsedCommand::Form::kUsageError:
      return UsageError(parsed.error);
    case ParsedCommand::Form::kBatch:
      return RunBatch(parsed.batch);
    case ParsedCommand::Form::kSingle:
      break;
  }
  // The indexing relies on ParseCommand giving kSingle only with the operands each form needs:
  // FICHERO, CIF and DESTINO for firmar, and FIRMADO and DESTINO for verificar.
  const std::vector<std::string>& a = parsed.operands;
  // RunCommand calls this only for firmar or verificar, so any command other than firmar takes the
  // verificar path.
  if (args[0] == "firmar") {
    // The lambdas capture `a` by reference; this is sound because CallComponent runs them before
    // returning.
    return CallComponent([&](signing::TaxAgencyComponent& c) { return c.Firma(a[0], a[1], a[2]); });
  }
  return CallComponent([&](signing::TaxAgencyComponent& c) { return c.Verifica(a[0], a[1]); });
}

}  // namespace

// Two CR LF lines: the advice to check the library's registration, then the reason for the
// failure.
std::string ComponentUnavailableText(const std::string& reason) {
  return Concat({"No se ha podido crear el objeto AEAT, compruebe que tiene registrado el fichero ",
                 Quoted(signing::kLibraryFileName), kNewLine, "Error: ", reason, kNewLine});
}

int RunCommand(const std::vector<std::string>& args) {
  // With no arguments at all, the result is a usage error (exit 2) rather than the help text.
  if (args.empty()) return UsageError("falta la orden");
  const std::string& command = args[0];
  // Counts what follows the command; for example, "registrar x" gives 1 and is refused below.
  const size_t operands = args.size() - 1;
  // Help is accepted as --help, -h or /?, and it always exits 0.
  if (command == "--help" || command == "-h" || command == "/?") {
    PrintOut(kHelp);
    return kExitSuccess;
  }
  // These two commands check their own operands through ParseCommand.
  if (command == "firmar" || command == "verificar") return RunSigningCommand(args);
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
  // The unknown command is quoted in the message so that empty or spaced names remain visible.
  return UsageError(Concat({"orden desconocida ", Quoted(command)}));
}

}  // namespace kwz::cli
