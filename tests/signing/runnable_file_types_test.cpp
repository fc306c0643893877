/*
 * Checks, one table row at a time, the file type that FileTypeOf reads from a path and whether
 * IsRunnableFileType treats the path as a program, script, shortcut or installer. Each row runs
 * under SCOPED_TRACE with its path, so a failing row names itself in the output.
 */
#include "signing/runnable_file_types.h"

#include <gtest/gtest.h>

namespace kwz::signing {
namespace {

TEST(RunnableFileTypesTest, FileTypeOf) {
  struct Case {
    const char* name;
    const char* type;
  };
  // The rows expect only the last path component to count. Letters A to Z are lowered, trailing
  // dots and spaces are dropped, and a name made only of dots gives empty text. A leading dot
  // still names a type. The part after a colon is read as the name.
  const Case cases[] = {
      {"C:\\Docs\\factura.pdf", ".pdf"},
      {"C:\\Docs\\factura.PDF", ".pdf"},
      {"C:\\Docs\\factura.pdf.EXE", ".exe"},
      {"C:\\Docs\\factura", ""},
      {"C:\\datos.2024\\leeme", ""},
      {"datos.2024/leeme", ""},
      {"C:\\Docs\\a.exe.", ".exe"},
      {"C:\\Docs\\a.exe . .", ".exe"},
      {"C:\\Docs\\...", ""},
      {"C:\\Docs\\.bat", ".bat"},
      {"C:\\Docs\\a.txt:b.exe", ".exe"},
      {"", ""},
      {"informe.Ñp3", ".Ñp3"},  // only a-z change case
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FileTypeOf(c.name), c.type);
  }
}

TEST(RunnableFileTypesTest, ProgramsScriptsShortcutsAndInstallersAreRunnable) {
  struct Case {
    const char* name;
    bool runnable;
  };
  // A path is runnable only when its type matches a listed one in full. One letter too many (exex)
  // or too few (ex) is not runnable, and neither is a bare name "exe" with no dot or .exe on a
  // folder name.
  const Case cases[] = {
      // programs
      {"C:\\t\\factura.pdf.exe", true},
      {"C:\\t\\FACTURA.COM", true},
      {"C:\\t\\salvapantallas.scr", true},
      {"C:\\t\\panel.cpl", true},
      {"C:\\t\\app.hta", true},
      {"C:\\t\\consola.msc", true},
      {"C:\\t\\viejo.pif", true},
      // scripts
      {"C:\\t\\lote.bat", true},
      {"C:\\t\\lote.CMD", true},
      {"C:\\t\\s.vbs", true},
      {"C:\\t\\s.js", true},
      {"C:\\t\\s.wsf", true},
      {"C:\\t\\s.ps1", true},
      {"C:\\t\\cambios.reg", true},
      // shortcuts
      {"C:\\t\\acceso.lnk", true},
      {"C:\\t\\web.url", true},
      {"C:\\t\\x.scf", true},
      // installers
      {"C:\\t\\setup.msi", true},
      {"C:\\t\\parche.msp", true},
      {"C:\\t\\app.msix", true},
      // a trailing dot or space does not hide the type
      {"C:\\t\\factura.exe.", true},
      {"C:\\t\\factura.bat ", true},
      // documents
      {"C:\\t\\factura.pdf", false},
      {"C:\\t\\informe.fp3", false},
      {"C:\\t\\informe.txt", false},
      {"C:\\t\\hoja.xlsx", false},
      {"C:\\t\\firmado.kwz", false},
      {"C:\\t\\sin extension", false},
      {"C:\\t\\exe", false},
      {"C:\\t.exe\\factura", false},
      {"C:\\t\\factura.exex", false},
      {"C:\\t\\factura.ex", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsRunnableFileType(c.name), c.runnable);
  }
}

}  // namespace
}  // namespace kwz::signing
