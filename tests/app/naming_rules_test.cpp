// Routing by extension, the command-line rule and the start-up size
// correction, as plain functions.

#include <gtest/gtest.h>

#include "app/command_line.h"
#include "app/file_routing.h"
#include "app/system_metrics.h"
#include "app/time_stamp_setting.h"

namespace kwz::app {
namespace {

// Each case is a whole path. Only a final extension of "kwz" or "fp3kwz", in any case, sends the
// file to verification: a ".kwz" folder in the path, ".kwzz", a further ".txt" or an empty name
// all go to signing.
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

// The module path is cut from the front only when the line starts with exactly that text, quoted
// or not; otherwise the whole line comes back. After a quoted program only the first word or
// quoted name is taken. After an unquoted one the rest is taken as it stands, trailing spaces
// included, losing only the quotes around a single quoted name.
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
      // The streamed value is only built when the expectation fails, which is exactly when the
      // optional holds one.
      EXPECT_FALSE(file.has_value()) << *file;
    } else {
      ASSERT_TRUE(file.has_value());
      EXPECT_EQ(*file, c.expected);
    }
  }
}

// Blanks and tabs split the line. A quoted part joins the text around it, so c"d e"f gives "cd
// ef". An unclosed quote runs to the end, "" gives one empty argument, and an empty line gives
// none.
TEST(CommandLine, SplitsLikeTheRuntime) {
  using V = std::vector<std::string>;
  EXPECT_EQ(SplitCommandLine(""), V{});
  EXPECT_EQ(SplitCommandLine("  a\tb  "), (V{"a", "b"}));
  EXPECT_EQ(SplitCommandLine("\"a b\" c\"d e\"f"), (V{"a b", "cd ef"}));
  EXPECT_EQ(SplitCommandLine("\"unclosed quote"), (V{"unclosed quote"}));
  EXPECT_EQ(SplitCommandLine("\"\""), (V{""}));
}

// The design's client area must come out the same whatever the frame metrics. With {26, 19, 4} and
// no menu the size stays 616x477. Going 26 to 30 and 4 to 5 gives 618x483: the width grows 2 and
// the height 4 + 2. 19 instead of 26 takes 7 off the height, and 3 instead of 4 takes 2 off each
// side.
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


// The scheme is "http" or "https" in any case, followed by a non-empty host without blanks. A port
// and a path are allowed.
TEST(TimeStampAddress, HttpOrHttpsAndAHost) {
  struct Case {
    const char* address;
    bool accepted;
  } cases[] = {
      {"http://tsa.example/sello", true}, {"HTTPS://tsa.example", true}, {"http://127.0.0.1:8080/", true},
      {"", false},          {"tsa.example", false},       {"ftp://tsa.example", false},
      {"http://", false},   {"http:///sello", false},     {"http://tsa .example", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(IsTimeStampAddress(c.address), c.accepted);
  }
}

}  // namespace
}  // namespace kwz::app
