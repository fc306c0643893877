// The texts kwz-cli writes: JSON, lines of text, the progress line, and the
// names it reads from a list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/kwz-cli/file_outcome.h"
#include "tools/kwz-cli/json_writer.h"
#include "tools/kwz-cli/name_list.h"
#include "tools/kwz-cli/progress_line.h"

namespace kwz::cli {
namespace {

// Runs one string through a fresh JsonWriter, so the result is exactly the quoted and escaped form
// with nothing around it.
std::string Quoted(const std::string& text) {
  JsonWriter json;
  json.String(text);
  return json.text();
}

TEST(JsonWriterTest, EscapesWhatJsonRequiresAndRepairsBrokenUtf8) {
  struct Case {
    const char* name;
    std::string text;
    std::string json;
  };
  const Case cases[] = {
      {"plain", "factura.pdf", "\"factura.pdf\""},
      {"quote and backslash", "C:\\a \"b\"", "\"C:\\\\a \\\"b\\\"\""},
      {"line ends and tab", "a\r\nb\tc", "\"a\\r\\nb\\tc\""},
      {"other control characters", std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\\u007f\""},
      {"a NUL byte", std::string("a\0b", 3), "\"a\\u0000b\""},
      {"accents and emoji pass as UTF-8", "ñé 😀 €", "\"ñé 😀 €\""},
      {"a stray continuation byte", "a\x80z", "\"a\xEF\xBF\xBDz\""},
      {"a cut sequence at the end", "a\xE2\x82", "\"a\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"an overlong slash", "\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"a surrogate in UTF-8", "\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"past U+10FFFF", "\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Quoted(c.text), c.json);
  }
}

TEST(JsonWriterTest, SeparatesMembersAndElements) {
  // Commas go only between siblings, never after an opening bracket or a key. Member writes its
  // key and value in one call, and Key followed by BeginArray nests the array under that key.
  JsonWriter json;
  json.BeginObject();
  json.Member("a", "1");
  json.Key("b");
  json.BeginArray();
  json.BeginObject();
  json.Member("c", true);
  json.EndObject();
  json.BeginObject();
  json.EndObject();
  json.Bool(false);
  json.EndArray();
  json.Member("d", false);
  json.EndObject();
  EXPECT_EQ(json.text(), R"({"a":"1","b":[{"c":true},{},false],"d":false})");
}

TEST(FileOutcomeTest, OneLineOfTextOrOneJsonObjectPerFile) {
  // TextLine writes code, file, destination and message, tab-separated and ended by \r\n. A tab or
  // newline inside a field becomes a space so the four columns stay intact ("a\tb.kwz" gives "a
  // b.kwz"). JsonLine keeps those characters, only escaped, and derives "correcto" from the code.
  FileOutcome failed{"a\tb.kwz", "a\tb", "22", "El documento se ha modificado\n", true, {}};
  EXPECT_EQ(TextLine(failed), "22\ta b.kwz\ta b\tEl documento se ha modificado \r\n");
  EXPECT_EQ(JsonLine(failed),
            R"({"fichero":"a\tb.kwz","destino":"a\tb","codigo":"22","correcto":false,)"
            R"("mensaje":"El documento se ha modificado\n","firmantes":[]})"
            "\r\n");

  // The optional signer fields follow the expectation below. fechaFirma appears only when
  // non-empty. "1" and "0" map to true and false for atributosFirmados, and an empty value drops
  // the key. The sello object appears only with its date. The third signer has all three optional
  // parts absent.
  FileOutcome signedOk{"f.pdf", "f.pdf.kwz", "00", "Titular: X", true,
                       {{"EMPRESA", "B12345674", "CA", "1007", "2036-12-10", "2026-01-02T03:04:05Z", "1",
                         "2026-01-02T03:04:07Z", "SELLOS \"DEMO\""},
                        {"OTRA", "12345678Z", "CA", "1008", "2030-01-01", "", "0", "", ""},
                        {"OTRO FABRICANTE", "A11111111", "CA", "1009", "2030-01-01", "", "", "", ""}}};
  EXPECT_EQ(JsonLine(signedOk),
            R"({"fichero":"f.pdf","destino":"f.pdf.kwz","codigo":"00","correcto":true,"mensaje":"Titular: X",)"
            R"("firmantes":[{"titular":"EMPRESA","cifNif":"B12345674","emisor":"CA","numeroSerie":"1007",)"
            R"("validoHasta":"2036-12-10","fechaFirma":"2026-01-02T03:04:05Z","atributosFirmados":true,)"
            R"("sello":{"fecha":"2026-01-02T03:04:07Z","autoridad":"SELLOS \"DEMO\""}},)"
            R"({"titular":"OTRA","cifNif":"12345678Z","emisor":"CA","numeroSerie":"1008","validoHasta":"2030-01-01",)"
            R"("atributosFirmados":false},)"
            R"({"titular":"OTRO FABRICANTE","cifNif":"A11111111","emisor":"CA","numeroSerie":"1009",)"
            R"("validoHasta":"2030-01-01"}]})"
            "\r\n");

  // Another maker's component does not tell the signers: no "firmantes".
  FileOutcome foreign{"f.pdf", "f.pdf.kwz", "00", "ok", false, {}};
  // With signersKnown false, the "firmantes" key is left out entirely, unlike the empty array
  // written for the first outcome, whose signers were known but none.
  EXPECT_EQ(JsonLine(foreign).find("firmantes"), std::string::npos);
}

// Feeds the pieces in order and then calls Finish. A line reported as too long is kept as a
// marker, so its position in the list stays visible.
std::vector<std::string> Names(const std::vector<std::string>& pieces) {
  std::vector<std::string> names;
  NameList list([&](const std::string& name, bool tooLong) { names.push_back(tooLong ? "<too long>" : name); });
  for (const std::string& piece : pieces) list.Feed(piece);
  list.Finish();
  return names;
}

TEST(NameListTest, ReadsOneNameALineHoweverTheBytesArrive) {
  // Expected: the three leading bytes are skipped, CRLF and LF both end a line, blank lines are
  // dropped, and the last line needs no newline once Finish runs.
  const std::string text = "\xEF\xBB\xBF" "a.kwz\r\n\r\nb ñ.kwz\n\nc.kwz";
  const std::vector<std::string> expected{"a.kwz", "b ñ.kwz", "c.kwz"};
  EXPECT_EQ(Names({text}), expected);
  std::vector<std::string> bytes;
  // One byte per Feed call splits every line end and the two-byte character across calls; the
  // result must not change.
  for (char c : text) bytes.emplace_back(1, c);
  EXPECT_EQ(Names(bytes), expected);
  // Only two of the three leading bytes are present, so nothing is skipped and they stay part of
  // the name.
  EXPECT_EQ(Names({"\xEF\xBB" "x\n"}), std::vector<std::string>{"\xEF\xBB" "x"});
  EXPECT_EQ(Names({}), std::vector<std::string>{});
}

// A list whose reading failed is never finished: its last line, perhaps cut
// ("C:\datos\fac", cut from "C:\datos\factura.pdf"), is not a name.
TEST(NameListTest, AListCutShortDoesNotUseItsLastLine) {
  std::vector<std::string> names;
  NameList list([&](const std::string& name, bool) { names.push_back(name); });
  // Finish is never called, so the unterminated tail "C:\datos\fac" stays pending and is never
  // reported.
  list.Feed("C:\\datos\\a.pdf\r\nC:\\datos\\fac");
  EXPECT_EQ(names, std::vector<std::string>{"C:\\datos\\a.pdf"});
}

TEST(NameListTest, ALineLongerThanAnyPathIsReportedNotKept) {
  const std::string huge(NameList::kMaxLine + 1, 'x');
  // kMaxLine+1 bytes is reported as too long, while exactly kMaxLine bytes is kept whole: the
  // limit is inclusive.
  EXPECT_EQ(Names({"a\n", huge, "\nb\n"}), (std::vector<std::string>{"a", "<too long>", "b"}));
  EXPECT_EQ(Names({std::string(NameList::kMaxLine, 'y')}).at(0).size(), NameList::kMaxLine);
  // What the answer shows of it: its beginning, no character cut in two.
  std::string shown;
  NameList list([&](const std::string& name, bool) { shown = name; });
  // The shown name is the first kShownBytes bytes (the two-byte character plus kShownBytes−2
  // letters) followed by a three-byte marker, so the cut lands on a character boundary.
  list.Feed("\xC3\xB1" + std::string(NameList::kMaxLine, 'z') + "\n");
  EXPECT_EQ(shown, "\xC3\xB1" + std::string(NameList::kShownBytes - 2, 'z') + "\xE2\x80\xA6");
}

TEST(NameListTest, ANulByteMakesTheListUndecodable) {
  // A list saved in UTF-16 holds a NUL byte beside every ASCII character.
  std::vector<std::string> names;
  NameList list([&](const std::string& name, bool) { names.push_back(name); });
  // After this call "a.kwz" is complete, and "b" waits for its line end.
  list.Feed("a.kwz\nb");
  EXPECT_FALSE(list.undecodable());
  // The NUL lands in the same line as the pending "b". That line, and everything after it,
  // including "c.kwz", is dropped even after Finish.
  list.Feed(std::string("\0.kwz\nc.kwz\n", 12));
  EXPECT_TRUE(list.undecodable());
  list.Finish();
  EXPECT_EQ(names, std::vector<std::string>{"a.kwz"}) << "nothing from the line with the NUL byte on";
}

TEST(ProgressLineTest, ShowsFilesDoneAndForALargeFileItsPercentageAndSpeed) {
  // Takes the verb, the total number of files and the width in characters; the times passed to
  // each call are seconds.
  ProgressLine line("Verificando", 1000, 60);
  EXPECT_EQ(line.FileStarted(1, "C:\\lote\\a.kwz", 0.0), "\rVerificando 1 de 1000: a.kwz");
  // Redraws are throttled: 0.05 s is within a tenth of a second of the draw at 0.0, so nothing is
  // written, even for a new file.
  EXPECT_EQ(line.FileStarted(2, "C:\\lote\\b.kwz", 0.05), "") << "not redrawn within a tenth of a second";
  EXPECT_EQ(line.InputRead(100, 200, 0.2), "") << "a small file shows no percentage";
  EXPECT_EQ(line.FileStarted(3, "C:\\lote\\grande.kwz", 0.3), "\rVerificando 3 de 1000: grande.kwz");
  const uint64_t size = 100'000'000;
  // The file began at 0.3 s, so 25,000,000 bytes in 0.5 s is 50 MB/s (decimal megabytes, comma as
  // the decimal separator), and 25% is 25 MB of 100 MB.
  EXPECT_EQ(line.InputRead(25'000'000, size, 0.8), "\rVerificando 3 de 1000: grande.kwz  25% 50,0 MB/s");
  // The previous line was 48 characters and this one is 28, so 20 spaces cover the rest. Clear
  // then blanks all 48, and a second Clear has nothing left to erase.
  EXPECT_EQ(line.FileStarted(4, "x.kwz", 1.0), "\rVerificando 4 de 1000: x.kwz" + std::string(20, ' '))
      << "a shorter line covers the longer one";
  EXPECT_EQ(line.Clear(), "\r" + std::string(48, ' ') + "\r");
  EXPECT_EQ(line.Clear(), "");
  // Turned to a file another worker began earlier: its speed counts from then.
  EXPECT_EQ(line.FileStarted(5, "y.kwz", 3.0, 1.0), "\rVerificando 5 de 1000: y.kwz");
  // Speed counts from the start at 1.0 s, not the switch at 3.0 s: 60,000,000 bytes over 2.2 s is
  // about 27.3 MB/s.
  EXPECT_EQ(line.InputRead(60'000'000, size, 3.2), "\rVerificando 5 de 1000: y.kwz  60% 27,3 MB/s");
}

TEST(ProgressLineTest, KeepsToItsWidthCuttingTheNameFromTheLeft) {
  ProgressLine line("Firmando", 0, 30);
  const std::string text = line.FileStarted(7, "C:\\lote\\una factura con un nombre muy largo ñ.pdf", 0.0);
  // A total of 0 drops " de N". Width counts characters, not bytes: 12 for "Firmando 7: " plus 18
  // for "..." and the name's tail, with the two-byte ñ counted as one, makes 30.
  EXPECT_EQ(text, "\rFirmando 7: ...muy largo ñ.pdf");
}

}  // namespace
}  // namespace kwz::cli
