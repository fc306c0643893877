// File-name text, the file field's rules and picture maths.

#include <gtest/gtest.h>

#include "widgets/error_text.h"
#include "widgets/file_name_rules.h"
#include "widgets/image.h"
#include "widgets/path_text.h"

namespace kwz::widgets {
namespace {

// Each row gives a path and the extension, file name and folder the three extractors must return.
// Only the last dot counts, and a dot in a folder name is no extension. A bare drive "C:" stays as
// the folder. The root keeps its backslash ("C:\\"), while other folders drop the trailing one. A
// trailing lone dot, or a name that is only an extension, counts whole as the extension.
TEST(PathText, Parts) {
  const struct {
    const char* name;
    const char* ext;
    const char* file;
    const char* dir;
  } cases[] = {
      {"C:\\Docs\\informe.fp3", ".fp3", "informe.fp3", "C:\\Docs"},
      {"C:\\Docs\\a.pdf.kwz", ".kwz", "a.pdf.kwz", "C:\\Docs"},
      {"C:\\datos.2024\\leeme", "", "leeme", "C:\\datos.2024"},
      {"C:informe.fp3", ".fp3", "informe.fp3", "C:"},
      {"C:\\informe", "", "informe", "C:\\"},
      {"informe.", ".", "informe.", ""},
      {".kwz", ".kwz", ".kwz", ""},
      {"C:\\Docs\\", "", "", "C:\\Docs"},
      {"", "", "", ""},
  };
  for (const auto& c : cases) {
    // Labels any failure in this pass with the path under test.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ExtractFileExt(c.name), c.ext);
    EXPECT_EQ(ExtractFileName(c.name), c.file);
    EXPECT_EQ(ExtractFileDir(c.name), c.dir);
  }
}

// Only the last extension is replaced, and an empty new extension strips it. A name with no
// extension, even under a dotted folder, gets the new one appended, or stays as it is.
TEST(PathText, ChangeFileExt) {
  EXPECT_EQ(ChangeFileExt("C:\\Docs\\informe.fp3", ".fp3kwz"), "C:\\Docs\\informe.fp3kwz");
  EXPECT_EQ(ChangeFileExt("C:\\Docs\\a.pdf.kwz", ""), "C:\\Docs\\a.pdf");
  EXPECT_EQ(ChangeFileExt("C:\\datos.2024\\leeme", ".kwz"), "C:\\datos.2024\\leeme.kwz");
  EXPECT_EQ(ChangeFileExt("C:\\datos.2024\\leeme", ""), "C:\\datos.2024\\leeme");
}

// Exactly these seven characters are refused. Colon, backslash, other punctuation and non-ASCII
// letters pass, so full paths with a drive are accepted.
TEST(FileField, RefusesTheSevenCharacters) {
  for (const char* bad : {"a/b", "a<b", "a>b", "a\"b", "a?b", "a*b", "a|b"}) {
    SCOPED_TRACE(bad);
    EXPECT_TRUE(HasRefusedFileNameChar(bad));
  }
  for (const char* good : {"", "C:\\Docs\\mi factura.pdf", "a:b\\c;d,e'f&g(h)", "ñáé.kwz"}) {
    SCOPED_TRACE(good);
    EXPECT_FALSE(HasRefusedFileNameChar(good));
  }
  // The message is a fixed prefix followed by the name unchanged.
  EXPECT_EQ(InvalidFileNameMessage("C:\\a?b"), "Invalid file name - C:\\a?b");
}

// Each '|' becomes a NUL and two NULs end the result. The s-suffixed literals keep the embedded
// NULs in the compared string, so an empty filter yields exactly the two terminators.
TEST(FileField, DialogFilter) {
  using namespace std::string_literals;
  EXPECT_EQ(DialogFilter("Documentos firmados (*.kwz)|*.kwz|Todos los ficheros (*.*)|*.*"),
            "Documentos firmados (*.kwz)\0*.kwz\0Todos los ficheros (*.*)\0*.*\0\0"s);
  EXPECT_EQ(DialogFilter(""), "\0\0"s);
}

// RGBA in, BGRA out, each colour scaled by alpha/255 and rounded. For the second pixel
// (200,100,50,128): 50*128/255≈25.1→25, 100→50, 200→100, and alpha 128 is kept. Alpha 255 only
// swaps red and blue.
TEST(Pictures, Premultiplies) {
  Image image{2, 1, {255, 128, 0, 255, 200, 100, 50, 128}};
  EXPECT_EQ(ToPremultipliedBgra(image), (std::vector<uint8_t>{0, 128, 255, 255, 25, 50, 100, 128}));
}

// Step 0 gives the start, step count-1 the end, later steps clamp to the end, and a count of 1
// gives the start. Step 1 of 4: 255+(192-255)/3 = 234. Step 1 of 3 is halfway: 255/2 = 127.5 →
// 128.
TEST(Pictures, Gradient) {
  const Rgb white{255, 255, 255}, silver{192, 192, 192};
  EXPECT_EQ(GradientColor(white, silver, 0, 10), white);
  EXPECT_EQ(GradientColor(white, silver, 9, 10), silver);
  EXPECT_EQ(GradientColor(white, silver, 20, 10), silver);
  EXPECT_EQ(GradientColor(white, silver, 0, 1), white);
  EXPECT_EQ(GradientColor(white, silver, 1, 4), (Rgb{234, 234, 234}));
  EXPECT_EQ(GradientColor(Rgb{0, 0, 0}, Rgb{100, 200, 255}, 1, 3), (Rgb{50, 100, 128}));
}

// The dot is added only when the last byte compares above '.' (0x2E). Digits, letters, '?', '/'
// and UTF-8 trailing bytes get one; '!', '-' and '.' itself don't. An empty message stays empty.
TEST(ErrorBox, FullStopAfterCharactersThatSortAfterTheDot) {
  const struct {
    const char* message;
    const char* shown;
  } cases[] = {
      {"Algo falló", "Algo falló."},   // the last byte of "ó" sorts after "."
      {"Error 42", "Error 42."},
      {"Fin.", "Fin."},
      {"¿Seguro?", "¿Seguro?."},        // "?" sorts after "."
      {"Hecho!", "Hecho!"},             // "!" sorts before "."
      {"Lista -", "Lista -"},
      {"a/", "a/."},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(ErrorBoxText(c.message), c.shown);
  }
}

}  // namespace
}  // namespace kwz::widgets
