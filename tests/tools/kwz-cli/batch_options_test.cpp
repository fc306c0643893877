/*
 * Checks three things: how kwz-cli sorts a command line into a single call, a batch or a usage
 * error; that each batch option lands in its own field; and how a batch names each file's
 * destination. Each table row runs under SCOPED_TRACE, so a failing row reports its own name.
 */
#include "tools/kwz-cli/batch_options.h"

#include <gtest/gtest.h>

#include "tools/kwz-cli/batch_destination.h"

namespace kwz::cli {
namespace {

using Form = ParsedCommand::Form;

// As the rows expect, firmar is single only with exactly three bare operands, and any option makes
// it a batch that needs --cif. verificar is single only when its second name is not itself signed
// (a.pdf, not b.KWZ or r.fp3kwz), and a leading "--" always forces a batch.
TEST(BatchOptionsTest, ChoosesTheFormOfTheCommandLine) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    Form form;
    // Not checked for usage errors, where the 0 only fills the slot.
    size_t files;  // operands (single form) or files (batch)
  };
  // Worked edges: "--cif=B12345674" carries its value in the same argument; "--" ends option
  // parsing, so "--x.kwz" after it is a file; a lone "-" is a name; --hilos rejects 0, 9 and
  // "dos", while ReadsEveryOption accepts 3.
  const Case cases[] = {
      {"firmar, three operands: the single form", {"firmar", "a.pdf", "B12345674", "a.pdf.kwz"}, Form::kSingle, 3},
      {"firmar, two operands", {"firmar", "a", "b"}, Form::kUsageError, 0},
      {"firmar, four operands", {"firmar", "a", "b", "c", "d"}, Form::kUsageError, 0},
      {"firmar --cif and files", {"firmar", "--cif", "B12345674", "a", "b", "c"}, Form::kBatch, 3},
      {"firmar --cif=", {"firmar", "--cif=B12345674", "a"}, Form::kBatch, 1},
      {"firmar with options but no --cif", {"firmar", "--json", "a", "b", "c"}, Form::kUsageError, 0},
      {"firmar --cif without files", {"firmar", "--cif", "B12345674"}, Form::kUsageError, 0},
      {"firmar --cif and a list only", {"firmar", "--cif", "X", "--lista", "-"}, Form::kBatch, 0},
      {"firmar --nif", {"firmar", "--cif", "X", "--nif", "Y", "a"}, Form::kUsageError, 0},
      {"firmar --sello", {"firmar", "--cif", "X", "--sello", "http://tsa.example/", "a", "b"}, Form::kBatch, 2},
      {"verificar --sello", {"verificar", "--sello=http://tsa.example/", "a.kwz"}, Form::kUsageError, 0},
      {"verificar, file and destination: the single form", {"verificar", "a.kwz", "a.pdf"}, Form::kSingle, 2},
      {"verificar, two signed files", {"verificar", "a.kwz", "b.KWZ"}, Form::kBatch, 2},
      {"verificar, a signed report second", {"verificar", "a.kwz", "r.fp3kwz"}, Form::kBatch, 2},
      {"verificar, one file", {"verificar", "a.kwz"}, Form::kBatch, 1},
      {"verificar, three files", {"verificar", "a.kwz", "b.kwz", "c"}, Form::kBatch, 3},
      {"verificar -- forces a batch", {"verificar", "--", "a.kwz", "a.pdf"}, Form::kBatch, 2},
      {"names after -- may start with --", {"verificar", "--", "--x.kwz"}, Form::kBatch, 1},
      {"verificar, nothing", {"verificar"}, Form::kUsageError, 0},
      {"verificar --cif", {"verificar", "--cif", "X", "a.kwz"}, Form::kUsageError, 0},
      {"unknown option", {"verificar", "--rapido", "a.kwz"}, Form::kUsageError, 0},
      {"value missing at the end", {"verificar", "a.kwz", "--dir"}, Form::kUsageError, 0},
      {"empty value", {"verificar", "--dir=", "a.kwz"}, Form::kUsageError, 0},
      {"option twice", {"verificar", "--dir", "x", "--dir", "y", "a.kwz"}, Form::kUsageError, 0},
      {"a single dash is a name", {"verificar", "-", "x.kwz"}, Form::kBatch, 2},
      {"--hilos 0", {"verificar", "--hilos", "0", "a.kwz"}, Form::kUsageError, 0},
      {"--hilos 9", {"verificar", "--hilos=9", "a.kwz"}, Form::kUsageError, 0},
      {"--hilos not a number", {"firmar", "--cif", "B1", "--hilos", "dos", "a"}, Form::kUsageError, 0},
      {"--hilos twice", {"verificar", "--hilos", "1", "--hilos", "2", "a.kwz"}, Form::kUsageError, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ParsedCommand parsed = ParseCommand(c.args);
    // Streams the parser's own error text, so a row that lands in the wrong form shows why.
    EXPECT_EQ(parsed.form, c.form) << parsed.error;
    if (c.form == Form::kSingle) {
      EXPECT_EQ(parsed.operands.size(), c.files);
    }
    if (c.form == Form::kBatch) {
      EXPECT_EQ(parsed.batch.files.size(), c.files);
    }
    // The error text is the only signal of a usage error: it must be empty for both valid forms
    // and non-empty for every rejected line.
    EXPECT_EQ(parsed.error.empty(), c.form != Form::kUsageError);
  }
}

TEST(BatchOptionsTest, ReadsEveryOption) {
  // Mixes "--dir=value" with "--opt value" to show that both spellings are read, and that "--lista
  // -" keeps the dash as the list name.
  const ParsedCommand parsed = ParseCommand(
      {"verificar", "--nif", "12345678Z", "--dir=C:\\salida", "--lista", "-", "--hilos", "3", "--json", "--quiet", "a.kwz",
       "b.kwz"});
  ASSERT_EQ(parsed.form, Form::kBatch) << parsed.error;
  const BatchOptions& o = parsed.batch;
  EXPECT_EQ(o.operation, BatchOperation::kVerify);
  EXPECT_EQ(o.expectedNif, "12345678Z");
  EXPECT_EQ(o.folder, "C:\\salida");
  EXPECT_EQ(o.listFile, "-");
  EXPECT_EQ(o.workers, 3u);
  EXPECT_TRUE(o.json);
  EXPECT_TRUE(o.quiet);
  EXPECT_EQ(o.files, (std::vector<std::string>{"a.kwz", "b.kwz"}));
}

// As the rows expect, signing appends ".kwz", except that a lowercase ".fp3" becomes ".fp3kwz"
// (the upper-case "INFORME.FP3" only gains ".kwz"). Forward slashes come out as backslashes, and a
// folder replaces the directory without doubling a trailing separator. Verifying strips ".kwz" or
// turns ".fp3kwz" back into ".fp3", leaves other names unchanged even with a dot in the directory,
// and joins a bare drive "E:" with no separator.
TEST(BatchDestinationTest, FollowsTheWindowsRuleBesideTheFileOrInTheFolder) {
  struct Case {
    BatchOperation operation;
    const char* file;
    const char* folder;
    const char* destination;
  };
  constexpr auto kSign = BatchOperation::kSign;
  constexpr auto kVerify = BatchOperation::kVerify;
  const Case cases[] = {
      {kSign, "C:\\Docs\\factura.pdf", "", "C:\\Docs\\factura.pdf.kwz"},
      {kSign, "C:\\Docs\\informe.fp3", "", "C:\\Docs\\informe.fp3kwz"},
      {kSign, "C:\\Docs\\INFORME.FP3", "", "C:\\Docs\\INFORME.FP3.kwz"},
      {kSign, "leeme", "", "leeme.kwz"},
      {kSign, "C:/Docs/informe.fp3", "", "C:\\Docs\\informe.fp3kwz"},
      {kSign, "C:\\Docs\\informe.fp3", "D:\\Firmados", "D:\\Firmados\\informe.fp3kwz"},
      {kSign, "C:\\Docs\\informe.fp3", "D:\\Firmados\\", "D:\\Firmados\\informe.fp3kwz"},
      {kSign, "C:/Docs/factura.pdf", "D:/Firmados", "D:\\Firmados\\factura.pdf.kwz"},
      {kSign, "factura ñ 😀.pdf", "out", "out\\factura ñ 😀.pdf.kwz"},
      {kVerify, "C:\\Docs\\informe.fp3kwz", "", "C:\\Docs\\informe.fp3"},
      {kVerify, "C:\\Docs\\factura.pdf.kwz", "", "C:\\Docs\\factura.pdf"},
      {kVerify, "C:\\Docs\\firmado", "", "C:\\Docs\\firmado"},
      {kVerify, "C:\\datos.2024\\firmado", "", "C:\\datos.2024\\firmado"},
      {kVerify, "C:\\Docs\\factura.pdf.kwz", "E:", "E:factura.pdf"},
      {kVerify, "C:\\Docs\\informe.fp3kwz", "E:\\Docs", "E:\\Docs\\informe.fp3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " in \"" + c.folder + "\"");
    EXPECT_EQ(BatchDestination(c.operation, c.file, c.folder), c.destination);
  }
}

}  // namespace
}  // namespace kwz::cli
