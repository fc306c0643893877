// The widget runtime in a real window under Wine: file field, radio group,
// drop-down list, the dialogs and the handler guard.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/scoped_win.h"
#include "runtime/win_paths.h"
#include "runtime/win_text.h"
#include "tests/widgets/gui_test_support.h"
#include "widgets/application.h"
#include "widgets/button.h"
#include "widgets/combo_box.h"
#include "widgets/dialogs.h"
#include "widgets/file_field.h"
#include "widgets/radio_group.h"

namespace kwz::widgets {
namespace {

// Evaluated during static initialization, so it runs before any test creates a window. The value
// is not read again in this file.
const bool kUnmanagedWindows = kwz::testing::PreferUnmanagedWindows();

using kwz::testing::Answer;
using kwz::testing::DialogAnswerer;
using kwz::testing::TextOf;

// A top-level window to hold the controls under test.
class TestWindow : public Window {
 public:
  // A visible parentless overlapped window. WS_EX_CONTROLPARENT lets keyboard navigation step into
  // the child controls placed on it.
  TestWindow() {
    CreateCustom(L"KwzTestHost", WS_OVERLAPPEDWINDOW | WS_VISIBLE, WS_EX_CONTROLPARENT, nullptr, "host");
  }
};

// Each test gets a fresh host window and sets the application title. The message and error boxes
// below expect that title as their caption.
class WidgetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetApplicationTitle("Título de prueba");
    host_ = std::make_unique<TestWindow>();
    host_->SetBounds({0, 0, 500, 300});
  }
  std::unique_ptr<TestWindow> host_;
};

// Each refused name must throw with the "Invalid file name - " message, leave the text as it was
// and fire no onChange. Only the first, valid name counts as a change.
TEST_F(WidgetsTest, FileFieldRefusesNamesWithTheSevenCharacters) {
  FileField field(*host_, {"Todos los ficheros (*.*)|*.*", "Título"});
  field.SetBounds({10, 10, 300, 21});
  int changes = 0;
  field.onChange = [&] { ++changes; };
  field.SetFileName("C:\\Docs\\a.pdf");
  EXPECT_EQ(changes, 1);
  for (const char* bad : {"C:\\a/b", "a<b", "a>b", "\"a\"", "a?", "*.pdf", "a|b"}) {
    SCOPED_TRACE(bad);
    try {
      field.SetFileName(bad);
      ADD_FAILURE() << "accepted";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), std::string("Invalid file name - ") + bad);
    }
    EXPECT_EQ(field.Text(), "C:\\Docs\\a.pdf");
  }
  EXPECT_EQ(changes, 1);
}

// onChange fires once per real change of text. Repeating the same name fires nothing. A WM_SETTEXT
// sent straight to the inner edit, as typing would, fires too. Clearing to empty fires once, then
// not again.
TEST_F(WidgetsTest, FileFieldChangeFiresOnlyForANewText) {
  FileField field(*host_, {"", ""});
  std::vector<std::string> seen;
  field.onChange = [&] { seen.push_back(field.Text()); };
  field.SetFileName("a.pdf");
  field.SetFileName("a.pdf");
  SendMessageW(field.edit().hwnd(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"b.pdf"));  // as if typed
  field.SetFileName("");
  field.SetFileName("");
  EXPECT_EQ(seen, (std::vector<std::string>{"a.pdf", "b.pdf", ""}));
}

// An existing folder gets one trailing backslash from FileName, never two. A missing file under it
// comes back unchanged. The test relies on C:\windows existing.
TEST_F(WidgetsTest, FileFieldNamesAnExistingDirectoryWithABackslash) {
  FileField field(*host_, {"", ""});
  const std::string dir = "C:\\windows";
  field.SetFileName(dir);
  EXPECT_EQ(field.FileName(), dir + "\\");
  field.SetFileName(dir + "\\");
  EXPECT_EQ(field.FileName(), dir + "\\");
  field.SetFileName(dir + "\\no-such-file.txt");
  EXPECT_EQ(field.FileName(), dir + "\\no-such-file.txt");
}

// Cancel is queued for the next dialog. Browse must title its dialog with the field's title, and
// cancelling must leave the text as it was.
TEST_F(WidgetsTest, FileFieldBrowseShowsTheTitleAndCancelChangesNothing) {
  FileField field(*host_, {"Documentos firmados (*.kwz)|*.kwz|Todos los ficheros (*.*)|*.*", "Seleccionar informe firmado"});
  field.SetFileName("C:\\windows\\win.ini");
  DialogAnswerer answerer;
  answerer.Queue({"Cancel"});
  field.Browse();
  const auto seen = answerer.Seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].caption, "Seleccionar informe firmado");
  EXPECT_EQ(field.Text(), "C:\\windows\\win.ini");
}

// The dialog starts in the folder of a name in any script and hands back
// the chosen name whole; a folder too long for the dialog is not entered.
TEST_F(WidgetsTest, FileFieldBrowseTakesUnicodeAndLongNames) {
  // The folder name mixes Latin, Polish and Greek letters with a character outside the BMP, a
  // surrogate pair in UTF-16. deep adds 150- and 120-character components, which pushes it past
  // MAX_PATH, so it is created and deleted through LongPathForm.
  const std::wstring base = FullPathOf(L"C:\\kwz di\u00e1logo \u0141\u00f3d\u017a \u03a9\u03bc\u03ad\u03b3\u03b1 \U0001F4C4");
  const std::wstring deep = base + L"\\" + std::wstring(150, L'c') + L"\\" + std::wstring(120, L'd');
  const std::wstring shortName = base + L"\\factura \u00f1 \U0001F9FE.fp3";
  const std::wstring longName = deep + L"\\informe \u0142\u00f3d\u017a.fp3";
  // Parents are created before children. Failures, such as a folder left from an earlier run, are
  // not checked.
  for (const std::wstring& folder : {base, base + L"\\" + std::wstring(150, L'c'), deep}) {
    CreateDirectoryW(LongPathForm(folder).c_str(), nullptr);
  }
  for (const std::wstring& name : {shortName, longName}) {
    // Creates each file empty and closes the handle at once.
    CloseHandle(CreateFileW(LongPathForm(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  }
  FileField field(*host_, {"Todos los ficheros (*.*)|*.*", "Seleccionar informe firmado"});
  const struct {
    const char* name;
    std::wstring current;
    int key;                // Enter: Open, Escape: Cancel
    std::wstring filledIn;  // in the dialog's name box
  } cases[] = {
      {"Unicode name: Open takes the name the dialog was given", shortName, VK_RETURN,
       shortName.substr(base.size() + 1)},
      {"name in a long folder: the dialog opens empty", longName, VK_ESCAPE, L""},
  };
  // The dialog's only edit box is expected to hold the short name relative to base, or nothing for
  // the long one. The field's text must read the same after Open as before.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    field.SetFileName(WideToUtf8(c.current));
    DialogAnswerer answerer;
    answerer.Queue({"", c.key});
    field.Browse();
    const auto seen = answerer.Seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].caption, "Seleccionar informe firmado");
    EXPECT_EQ(seen[0].edits, std::vector<std::string>{WideToUtf8(c.filledIn)});
    EXPECT_EQ(field.Text(), WideToUtf8(c.current));
  }
  // Removal runs files first, then the deepest folder, because RemoveDirectoryW fails on a folder
  // that is not empty.
  DeleteFileW(LongPathForm(longName).c_str());
  DeleteFileW(shortName.c_str());
  RemoveDirectoryW(LongPathForm(deep).c_str());
  RemoveDirectoryW(LongPathForm(base + L"\\" + std::wstring(150, L'c')).c_str());
  RemoveDirectoryW(base.c_str());
}

TEST_F(WidgetsTest, RadioGroupFiresOnUserChangeOnly) {
  RadioGroup group(*host_, {"&Destino", {"Uno", "Dos"}, 2, 0, RGB(0, 64, 128)});
  group.SetBounds({10, 40, 400, 40});
  int clicks = 0;
  group.onClick = [&] { ++clicks; };
  // BM_CLICK acts as a user click. onClick fires only when the selection moves, so a repeat click
  // on the checked item and SetItemIndex from code add nothing, though SetItemIndex still updates
  // both check states.
  SendMessageW(group.ItemHwnd(1), BM_CLICK, 0, 0);
  EXPECT_EQ(group.ItemIndex(), 1);
  EXPECT_EQ(clicks, 1);
  SendMessageW(group.ItemHwnd(1), BM_CLICK, 0, 0);  // already selected
  EXPECT_EQ(clicks, 1);
  group.SetItemIndex(0);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(SendMessageW(group.ItemHwnd(0), BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageW(group.ItemHwnd(1), BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

// Items added in a batch go past the combo box into its list, and past the
// thread's message hooks (the focus glow keeps one; under Wine each hooked
// message is a round trip to the server): the box must see them as its own,
// in order, between items added one by one.
int g_hookedAdds = 0;

// A thread-local WH_CALLWNDPROC hook, where lp points at the sent message's CWPSTRUCT. Only
// add-string messages are counted, and every call is passed on.
LRESULT CALLBACK CountAddsHook(int code, WPARAM wp, LPARAM lp) {
  const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lp);
  if (code == HC_ACTION && (sent->message == LB_ADDSTRING || sent->message == CB_ADDSTRING)) ++g_hookedAdds;
  return CallNextHookEx(nullptr, code, wp, lp);
}

// The batch includes a duplicate, an empty string and non-ASCII text, and all must keep their
// place between the single adds. ScopedHook removes the hook when the test ends. Selecting from
// code never fires onChange, so changes stays 0.
TEST_F(WidgetsTest, ComboBoxBatchOfItemsKeepsOrderAndIsTheBoxsOwn) {
  ComboBox box(*host_);
  box.SetBounds({10, 10, 300, 200});
  int changes = 0;
  box.onChange = [&] { ++changes; };
  const std::vector<std::string> batch{"segundo", "Ñandú Åström (05/03/2024 <-> 05/03/2026)", "", "segundo"};
  g_hookedAdds = 0;
  const kwz::ScopedHook hook(SetWindowsHookExW(WH_CALLWNDPROC, CountAddsHook, nullptr, GetCurrentThreadId()));
  ASSERT_TRUE(hook);
  box.AddItem("primero");
  ASSERT_GT(g_hookedAdds, 0) << "the hook sees an item added alone";
  const int hookedBefore = g_hookedAdds;
  box.AddItems(batch);
  box.AddItems({});
  EXPECT_EQ(g_hookedAdds, hookedBefore) << "the batch passes no hook";
  box.AddItem("último");

  std::vector<std::string> expected{"primero"};
  expected.insert(expected.end(), batch.begin(), batch.end());
  expected.push_back("último");
  ASSERT_EQ(box.Count(), static_cast<int>(expected.size()));
  for (int i = 0; i < box.Count(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(box.ItemText(i), expected[static_cast<size_t>(i)]);
    box.SetItemIndex(i);
    EXPECT_EQ(box.ItemIndex(), i);
    EXPECT_EQ(box.Text(), expected[static_cast<size_t>(i)]) << "the box shows the selected item";
  }
  EXPECT_EQ(changes, 0);
}

TEST_F(WidgetsTest, PlainMessageBox) {
  DialogAnswerer answerer;
  // No answer is queued here; the box must carry the application title as caption, the message
  // unchanged and a single OK button.
  ShowMessage("Falta el fichero a firmar!!");
  const auto seen = answerer.Seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].caption, "Título de prueba");
  EXPECT_EQ(seen[0].text, "Falta el fichero a firmar!!");
  EXPECT_EQ(seen[0].buttons, std::vector<std::string>{"OK"});
}

// Enter picks the default "&Si" (true) and Escape maps to "&No" (false). The question's "\r" line
// break must reach the box unchanged, under the fixed caption "Confirmación".
TEST_F(WidgetsTest, ConfirmationDialog) {
  const std::string question = "Ya existe el fichero destino \"C:\\a.kwz\"\r¿Quieres sobreescrir el mismo?";
  const struct {
    const char* name;
    Answer answer;
    bool expected;
  } cases[] = {
      {"Si", {"&Si"}, true},
      {"No", {"&No"}, false},
      {"Enter takes Si", {"", VK_RETURN}, true},
      {"Escape takes No", {"", VK_ESCAPE}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DialogAnswerer answerer;
    answerer.Queue(c.answer);
    EXPECT_EQ(AskConfirmation(question), c.expected);
    const auto seen = answerer.Seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].caption, "Confirmación");
    EXPECT_EQ(seen[0].text, question);
    EXPECT_EQ(seen[0].buttons, (std::vector<std::string>{"&Si", "&No"}));
  }
}

TEST_F(WidgetsTest, GeneralErrorBoxAddsTheFullStop) {
  const struct {
    const char* message;
    const char* shown;
  } cases[] = {
      {"Invalid file name - C:\\a?b", "Invalid file name - C:\\a?b."},
      {"Error 42", "Error 42."},
      {"Ya está.", "Ya está."},
      {"¿Qué?!", "¿Qué?!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    DialogAnswerer answerer;
    ShowErrorBox(c.message);
    const auto seen = answerer.Seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].caption, "Título de prueba");
    // Only containment is checked: the shown text must include the message with the full-stop rule
    // applied.
    EXPECT_NE(seen[0].text.find(c.shown), std::string::npos) << seen[0].text;
  }
}

// A handler's Exception is caught inside the click dispatch and shown in one error box with its
// full stop added. Abort() is dropped without a box. Both SendMessageW calls return, so after
// reaches 2.
TEST_F(WidgetsTest, GuardShowsEscapedErrorsAndDropsAborts) {
  DialogAnswerer answerer;
  Button button(*host_, {"&Probar"});
  button.SetBounds({10, 10, 100, 30});
  int after = 0;
  button.onClick = [] { throw Exception("Algo falló"); };
  SendMessageW(button.hwnd(), BM_CLICK, 0, 0);
  ++after;
  button.onClick = [] { Abort(); };
  SendMessageW(button.hwnd(), BM_CLICK, 0, 0);
  ++after;
  EXPECT_EQ(after, 2);
  const auto seen = answerer.Seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_NE(seen[0].text.find("Algo falló."), std::string::npos);
}

}  // namespace
}  // namespace kwz::widgets
