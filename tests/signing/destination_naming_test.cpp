// The names proposed for the documents an operation writes, by the rule
// the window and kwz-cli share.

#include "signing/destination_naming.h"

#include <gtest/gtest.h>

#include <string>

namespace kwz::signing {
namespace {

// The trailing backslash is part of the folder, so expected names follow it directly.
constexpr const char* kTemp = "C:\\Users\\usuario\\AppData\\Local\\Temp\\";

struct NamingCase {
  const char* source;
  int option;
  const char* expected;
};

TEST(DestinationNaming, SignedFileNames) {
  // Option 0 keeps the source folder and any other index means the temporary folder. A lowercase
  // .fp3 becomes .fp3kwz; any other name, with or without an extension, gets .kwz appended. A dot
  // in a folder name or a drive-relative path does not change that.
  const NamingCase cases[] = {
      {"C:\\Docs\\informe.fp3", 0, "C:\\Docs\\informe.fp3kwz"},
      {"C:\\Docs\\factura.pdf", 0, "C:\\Docs\\factura.pdf.kwz"},
      {"C:\\Docs\\INFORME.FP3", 0, "C:\\Docs\\INFORME.FP3.kwz"},
      {"C:\\Docs\\leeme", 0, "C:\\Docs\\leeme.kwz"},
      {"C:\\datos.2024\\leeme", 0, "C:\\datos.2024\\leeme.kwz"},
      {"C:\\Docs\\informe.fp3", 1, "C:\\Users\\usuario\\AppData\\Local\\Temp\\informe.fp3kwz"},
      {"C:\\Docs\\factura.pdf", 1, "C:\\Users\\usuario\\AppData\\Local\\Temp\\factura.pdf.kwz"},
      {"C:\\datos.2024\\leeme", 1, "C:\\Users\\usuario\\AppData\\Local\\Temp\\leeme.kwz"},
      {"D:informe.fp3", 1, "C:\\Users\\usuario\\AppData\\Local\\Temp\\informe.fp3kwz"},
      {"C:\\Docs\\informe.fp3", 7, "C:\\Users\\usuario\\AppData\\Local\\Temp\\informe.fp3kwz"},  // any option but 0
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " option " + std::to_string(c.option));
    EXPECT_EQ(ProposeSignedFileName(c.source, DestinationOptionFromIndex(c.option), kTemp), c.expected);
  }
}

TEST(DestinationNaming, ExtractedFileNames) {
  // Extraction reverses this: .fp3kwz gives .fp3 and .kwz is dropped. The uppercase .FP3KWZ is
  // removed whole, and a name with neither keeps its own name.
  const NamingCase cases[] = {
      {"C:\\Docs\\informe.fp3kwz", 0, "C:\\Docs\\informe.fp3"},
      {"C:\\Docs\\factura.pdf.kwz", 0, "C:\\Docs\\factura.pdf"},
      {"C:\\Docs\\INFORME.FP3KWZ", 0, "C:\\Docs\\INFORME"},
      {"C:\\Docs\\firmado", 0, "C:\\Docs\\firmado"},
      {"C:\\datos.2024\\firmado", 0, "C:\\datos.2024\\firmado"},
      {"C:\\Docs\\factura.pdf.kwz", 1, "C:\\Users\\usuario\\AppData\\Local\\Temp\\factura.pdf"},
      {"C:\\Docs\\informe.fp3kwz", 1, "C:\\Users\\usuario\\AppData\\Local\\Temp\\informe.fp3"},
      {"C:\\Docs\\firmado", 1, "C:\\Users\\usuario\\AppData\\Local\\Temp\\firmado"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " option " + std::to_string(c.option));
    EXPECT_EQ(ProposeExtractedFileName(c.source, DestinationOptionFromIndex(c.option), kTemp), c.expected);
  }
}

TEST(DestinationNaming, EmptyTemporaryFolderGivesBareName) {
  // With an empty temporary folder the result is just the file name, with no separator added.
  EXPECT_EQ(ProposeSignedFileName("C:\\Docs\\a.pdf", DestinationOption::kTemporaryFolder, ""), "a.pdf.kwz");
  EXPECT_EQ(ProposeExtractedFileName("C:\\Docs\\a.pdf.kwz", DestinationOption::kTemporaryFolder, ""), "a.pdf");
}

}  // namespace
}  // namespace kwz::signing
