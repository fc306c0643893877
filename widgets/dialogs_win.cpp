/*
 * Builds small modal message dialogs in memory rather than from resources. RunDialog has
 * TemplateWriter write a template holding the caption, an optional icon, the message label and one
 * push button per DialogContent button, every position zero. It then runs that template with
 * DialogBoxIndirectParamW and passes a DialogState as the init parameter. At WM_INITDIALOG,
 * DialogProc keeps that state in DWLP_USER and calls LayOut, which measures the message in the
 * system message font and then places each control and the dialog itself. ShowMessage and
 * AskConfirmation fill a DialogContent, while ShowErrorBox uses the plain system message box
 * instead.
 */
#include "widgets/dialogs.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "runtime/scoped_win.h"
#include "runtime/win_text.h"
#include "widgets/application.h"
#include "widgets/error_text.h"

namespace kwz::widgets {
namespace {

constexpr char kConfirmationCaption[] = "Confirmación";
// Passed to LoadIconW with a null module through MAKEINTRESOURCEW, so it names a system icon and
// not a resource of this program.
constexpr int kQuestionIcon = 32514;  // IDI_QUESTION

struct DialogButton {
  int id;
  const char* text;
};

struct DialogContent {
  std::string caption;
  std::string message;
  int icon = 0;  // a system icon (IDI_* number), or 0 for none
  std::vector<DialogButton> buttons;
  int defaultId = 0;
  int escapeId = 0;  // the answer when the dialog is cancelled (Escape)
};

// An in-memory dialog template: the controls get their real places and font
// at WM_INITDIALOG, once the text has been measured.
class TemplateWriter {
 public:
  void Word(WORD w) { data_.push_back(w); }
  void DWord(DWORD d) {
    Word(LOWORD(d));
    Word(HIWORD(d));
  }
  // Writes the UTF-16 units followed by a terminating zero, so an empty string writes only the
  // zero, which the template reads as no text.
  void Text(std::string_view utf8) {
    for (wchar_t c : Utf8ToWide(utf8)) Word(static_cast<WORD>(c));
    Word(0);
  }
  // Each control entry must start on a DWORD boundary, and data_ counts WORDs, so an odd count
  // needs one pad word.
  void AlignDWord() {
    if (data_.size() % 2) Word(0);
  }
  void Item(DWORD style, int id, WORD systemClass, std::string_view text) {
    AlignDWord();
    DWord(style | WS_CHILD | WS_VISIBLE);
    DWord(0);                                    // extended style
    for (int i = 0; i < 4; ++i) Word(0);         // x, y, cx, cy: set at WM_INITDIALOG
    Word(static_cast<WORD>(id));
    // 0xFFFF followed by an ordinal names a predefined system class (button 0x0080, static 0x0082)
    // instead of a class-name string.
    Word(0xFFFF);
    Word(systemClass);
    Text(text);
    Word(0);  // no creation data
  }
  // Points into data_, so it is valid only while the writer lives and nothing more is appended.
  const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(data_.data()); }

 private:
  std::vector<WORD> data_;
};

constexpr WORD kButtonClass = 0x0080;
constexpr WORD kStaticClass = 0x0082;

// Shared by RunDialog and DialogProc through DWLP_USER. It owns the font that is set on the
// controls, so the font lives until RunDialog returns.
struct DialogState {
  const DialogContent* content;
  ScopedGdiObject font;
};

HFONT CreateMessageFont() {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  return CreateFontIndirectW(&metrics.lfMessageFont);
}

void LayOut(HWND dialog, DialogState& state) {
  const DialogContent& content = *state.content;
  // WM_SETFONT does not hand the font to the controls, so state keeps it, and it has to outlive
  // the dialog.
  state.font.reset(CreateMessageFont());
  HFONT font = static_cast<HFONT>(state.font.get());
  const std::wstring message = Utf8ToWide(content.message);

  ScopedGetDC dc(dialog);
  ScopedSelect select(dc.get(), font);
  // Only the width bounds the measurement. DT_CALCRECT with DT_WORDBREAK wraps at 420 pixels and
  // sets right and bottom to the text's extent, so a short line ends up with right below 420.
  RECT text{0, 0, 420, 0};
  DrawTextW(dc.get(), message.c_str(), static_cast<int>(message.size()), &text, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc.get(), &tm);

  const int margin = 12;
  const int iconSize = content.icon ? GetSystemMetrics(SM_CXICON) : 0;
  const int textLeft = margin + (content.icon ? iconSize + margin : 0);
  const int buttonWidth = 80, buttonHeight = tm.tmHeight + 12, gap = 8;
  // For n buttons this is n widths plus n - 1 gaps, so two buttons take 2 * 88 - 8 = 168 pixels.
  const int buttonsWidth = static_cast<int>(content.buttons.size()) * (buttonWidth + gap) - gap;
  const int bodyHeight = std::max<int>(text.bottom, iconSize);
  // The client is wide enough for the wider of the two rows: icon plus text, or the button row,
  // each with its margins.
  const int clientWidth = std::max<int>(textLeft + text.right + margin, buttonsWidth + 2 * margin);
  // Example: with no icon and text 40 pixels high, buttonsTop is 12 + 40 + 12 + 4 = 68.
  const int buttonsTop = margin + bodyHeight + margin + 4;
  const int clientHeight = buttonsTop + buttonHeight + margin;

  if (content.icon) {
    HWND icon = GetDlgItem(dialog, kDialogIconId);
    SendMessageW(icon, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconW(nullptr, MAKEINTRESOURCEW(content.icon))), 0);
    SetWindowPos(icon, nullptr, margin, margin, iconSize, iconSize, SWP_NOZORDER);
  }
  HWND label = GetDlgItem(dialog, kDialogMessageId);
  SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  // When the icon is taller than the text, the text is centred vertically against it.
  SetWindowPos(label, nullptr, textLeft, margin + (bodyHeight - text.bottom) / 2, text.right, text.bottom, SWP_NOZORDER);
  int x = (clientWidth - buttonsWidth) / 2;
  for (const DialogButton& button : content.buttons) {
    HWND hwnd = GetDlgItem(dialog, button.id);
    SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SetWindowPos(hwnd, nullptr, x, buttonsTop, buttonWidth, buttonHeight, SWP_NOZORDER);
    x += buttonWidth + gap;
  }

  // AdjustWindowRectEx grows the client size by the caption and frame of the dialog's own styles,
  // giving the outer size.
  RECT frame{0, 0, clientWidth, clientHeight};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongW(dialog, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongW(dialog, GWL_EXSTYLE)));
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  // Centred over the owner, or over the screen's work area.
  RECT area{};
  HWND owner = GetWindow(dialog, GW_OWNER);
  if (owner && IsWindowVisible(owner)) {
    GetWindowRect(owner, &area);
  } else {
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  }
  SetWindowPos(dialog, nullptr, area.left + (area.right - area.left - width) / 2,
               area.top + (area.bottom - area.top - height) / 2, width, height, SWP_NOZORDER);
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp) {
  // Messages that arrive before WM_INITDIALOG find DWLP_USER still zero, so state is null for
  // them; only the cases below read it.
  auto* state = reinterpret_cast<DialogState*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      state = reinterpret_cast<DialogState*>(lp);
      SetWindowLongPtrW(dialog, DWLP_USER, lp);
      LayOut(dialog, *state);
      SendMessageW(dialog, DM_SETDEFID, static_cast<WPARAM>(state->content->defaultId), 0);
      SetFocus(GetDlgItem(dialog, state->content->defaultId));
      return FALSE;  // the focus is set
    }
    case WM_COMMAND: {
      const int id = LOWORD(wp);
      // IDCANCEL comes from Escape and from the close box, and no button here carries that id, so
      // it maps to escapeId.
      if (id == IDCANCEL) {
        EndDialog(dialog, state->content->escapeId);
        return TRUE;
      }
      // Only the ids of the content's buttons end the dialog, and the button id becomes the
      // result.
      for (const DialogButton& button : state->content->buttons) {
        if (button.id == id) {
          EndDialog(dialog, id);
          return TRUE;
        }
      }
      break;
    }
  }
  return FALSE;
}

int RunDialog(const DialogContent& content) {
  TemplateWriter t;
  // One item per button, one for the message label and one for the icon when there is one. This
  // count must match the Item calls below.
  const WORD itemCount = static_cast<WORD>(content.buttons.size() + 1 + (content.icon ? 1 : 0));
  // DS_CENTER only gives a first position; LayOut moves and resizes the dialog afterwards.
  t.DWord(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER);
  t.DWord(WS_EX_DLGMODALFRAME);
  t.Word(itemCount);
  for (int i = 0; i < 4; ++i) t.Word(0);
  t.Word(0);  // no menu
  t.Word(0);  // the standard dialog class
  t.Text(content.caption);
  if (content.icon) t.Item(SS_ICON, kDialogIconId, kStaticClass, "");
  t.Item(SS_LEFT | SS_NOPREFIX, kDialogMessageId, kStaticClass, content.message);
  bool first = true;
  for (const DialogButton& button : content.buttons) {
    // WS_GROUP on the first button starts a group, so the arrow keys move among the buttons.
    const DWORD style = WS_TABSTOP | (button.id == content.defaultId ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | (first ? WS_GROUP : 0);
    t.Item(style, button.id, kButtonClass, button.text);
    first = false;
  }
  // state lives on this stack frame, which stays alive for the whole modal loop of
  // DialogBoxIndirectParamW.
  DialogState state{&content, {}};
  // The active window becomes the owner, which is disabled while the dialog is up, and LayOut
  // centres the dialog over it.
  HWND owner = GetActiveWindow();
  const INT_PTR result =
      DialogBoxIndirectParamW(GetModuleHandleW(nullptr), t.get(), owner, DialogProc, reinterpret_cast<LPARAM>(&state));
  return static_cast<int>(result);
}

}  // namespace

void ShowMessage(std::string_view message) {
  RunDialog({ApplicationTitle(), std::string(message), 0, {{IDOK, "OK"}}, IDOK, IDOK});
}

bool AskConfirmation(std::string_view question) {
  // Yes is the default button and Escape answers No, so only an explicit Yes returns true.
  return RunDialog({kConfirmationCaption, std::string(question), kQuestionIcon, {{IDYES, "&Si"}, {IDNO, "&No"}}, IDYES,
                    IDNO}) == IDYES;
}

void ShowErrorBox(std::string_view message) {
  // Unlike the other two, this uses the system message box with the error icon, and its text comes
  // through ErrorBoxText.
  MessageBoxW(GetActiveWindow(), Utf8ToWide(ErrorBoxText(message)).c_str(), Utf8ToWide(ApplicationTitle()).c_str(),
              MB_OK | MB_ICONERROR);
}

}  // namespace kwz::widgets
