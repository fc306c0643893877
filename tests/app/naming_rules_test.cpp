// Destination names, routing by extension, the command-line rule and the
// start-up size correction, as plain functions.

#include <gtest/gtest.h>

#include "app/command_line.h"
#include "app/destination_naming.h"
#include "app/file_routing.h"
#include "app/system_metrics.h"

namespace kwz::app {
namespace {

constexpr const char* kTemp = "C:\\Users\\usuario\\AppData\\Local\\Temp\\";

struct NamingCase {
  const char* source;
  int option;
  const char* expected;
};

TEST(DestinationNaming, SignedFileNames) {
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
  EXPECT_EQ(ProposeSignedFileName("C:\\Docs\\a.pdf", DestinationOption::kTemporaryFolder, ""), "a.pdf.kwz");
  EXPECT_EQ(ProposeExtractedFileName("C:\\Docs\\a.pdf.kwz", DestinationOption::kTemporaryFolder, ""), "a.pdf");
}

TEST(FileRouting, SignedFilesGoToVerification) {
  const struct {
    const char* name;
    Page page;
  } cases[] = {
      {"informe.Kwz", Page::kVerification},
      {"INFORME.KWZ", Page::kVerification},
      {"informe.fp3kwz", Page::kVerification},
      {"C:\\Docs\\x.FP3Kwz", Page::kVerification},
      {"informe.fp3", Page::kSigning},
      {"informe.kwz.txt", Page::kSigning},
      {"informe", Page::kSigning},
      {"C:\\a.kwz\\informe", Page::kSigning},
      {"informe.kwzz", Page::kSigning},
      {"", Page::kSigning},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PageForIncomingFile(c.name), c.page);
  }
}

TEST(CommandLine, FileNameFromCommandLine) {
  const char* kModule = "C:\\Prog\\app.exe";
  const char* kSpacedModule = "C:\\Program Files\\Kwz\\kwz.exe";
  const struct {
    const char* name;
    const char* line;
    const char* module;
    const char* expected;  // nullptr: no file
  } cases[] = {
      {"no arguments", "C:\\Prog\\app.exe", kModule, nullptr},
      {"quoted program, no arguments", "\"C:\\Prog\\app.exe\"", kModule, nullptr},
      {"trailing blanks only", "\"C:\\Prog\\app.exe\"   ", kModule, nullptr},
      {"unquoted path, unquoted name with spaces", "C:\\Prog\\app.exe C:\\Docs\\mi factura.pdf", kModule,
       "C:\\Docs\\mi factura.pdf"},
      {"unquoted path, quoted name", "C:\\Prog\\app.exe \"C:\\Docs\\mi factura.kwz\"", kModule,
       "C:\\Docs\\mi factura.kwz"},
      {"quoted path, quoted name", "\"C:\\Prog\\app.exe\" \"C:\\Docs\\mi factura.pdf\" otro", kModule,
       "C:\\Docs\\mi factura.pdf"},
      {"quoted path, unquoted name", "\"C:\\Prog\\app.exe\" C:\\Docs\\factura.pdf", kModule, "C:\\Docs\\factura.pdf"},
      {"quoted path, unquoted name with spaces: first word", "\"C:\\Prog\\app.exe\" C:\\Docs\\mi factura.pdf",
       kModule, "C:\\Docs\\mi"},
      {"path in another case is not removed", "c:\\prog\\app.exe C:\\Docs\\a.pdf", kModule,
       "c:\\prog\\app.exe C:\\Docs\\a.pdf"},
      {"other program name, quoted file", "app \"C:\\Docs\\a b.pdf\"", kModule, "app \"C:\\Docs\\a b.pdf\""},
      {"trailing spaces are kept", "C:\\Prog\\app.exe C:\\Docs\\a.pdf  ", kModule, "C:\\Docs\\a.pdf  "},
      {"association: spaced path, quoted name", "C:\\Program Files\\Kwz\\kwz.exe \"C:\\Docs\\f.kwz\"", kSpacedModule,
       "C:\\Docs\\f.kwz"},
      {"spaced path alone", "C:\\Program Files\\Kwz\\kwz.exe", kSpacedModule, nullptr},
      {"spaced path quoted, quoted name", "\"C:\\Program Files\\Kwz\\kwz.exe\" \"C:\\Docs\\f.kwz\"", kSpacedModule,
       "C:\\Docs\\f.kwz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = FileNameFromCommandLine(c.line, c.module);
    if (c.expected == nullptr) {
      EXPECT_FALSE(file.has_value()) << *file;
    } else {
      ASSERT_TRUE(file.has_value());
      EXPECT_EQ(*file, c.expected);
    }
  }
}

TEST(CommandLine, SplitsLikeTheRuntime) {
  using V = std::vector<std::string>;
  EXPECT_EQ(SplitCommandLine(""), V{});
  EXPECT_EQ(SplitCommandLine("  a\tb  "), (V{"a", "b"}));
  EXPECT_EQ(SplitCommandLine("\"a b\" c\"d e\"f"), (V{"a b", "cd ef"}));
  EXPECT_EQ(SplitCommandLine("\"unclosed quote"), (V{"unclosed quote"}));
  EXPECT_EQ(SplitCommandLine("\"\""), (V{""}));
}

TEST(SystemMetrics, KeepsTheClientAreaOfTheDesign) {
  const struct {
    SystemMetrics metrics;
    bool menu;
    WindowSize expected;
  } cases[] = {
      {{26, 19, 4}, false, {616, 477}},
      {{30, 19, 5}, false, {618, 483}},
      {{19, 19, 4}, false, {616, 470}},
      {{26, 20, 4}, true, {616, 477}},
      {{26, 19, 3}, false, {614, 475}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.metrics.captionHeight) + "/" + std::to_string(c.metrics.frameWidth));
    EXPECT_EQ(AdjustToSystemMetrics({616, 477}, c.metrics, c.menu), c.expected);
  }
}

}  // namespace
}  // namespace kwz::app
