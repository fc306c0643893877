/*
 * Puts an Edit and a browse Button inside a painted container, gives them its font and sizes them
 * on WM_SIZE. The edit's onChange forwards to the field's onChange. While SetFileName runs,
 * changeError_ points at a local slot, so an exception from that callback is caught there and
 * rethrown to the caller instead of reaching the edit's guarded handler. Browse runs the system
 * open dialog and feeds the chosen name back through SetFileName.
 */
#include "widgets/file_field.h"

#include <commdlg.h>

#include <utility>
#include <vector>

#include "runtime/exception.h"
#include "runtime/win_paths.h"
#include "runtime/win_text.h"
#include "widgets/file_name_rules.h"
#include "widgets/path_text.h"

namespace kwz::widgets {
namespace {

bool DirectoryExists(std::string_view name) {
  // LongPathForm lets names longer than the classic limit be checked too. A failed query counts as
  // not a directory.
  const DWORD attributes = GetFileAttributesW(LongPathForm(Utf8ToWide(name)).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

FileField::FileField(Window& parent, const FileFieldArgs& args)
    : PaintedControl(parent, L"KwzFileField", {CLR_INVALID, false, true}), filter_(args.filter), title_(args.dialogTitle) {
  edit_ = std::make_unique<Edit>(*this);
  browse_ = std::make_unique<Button>(*this, ButtonArgs{"...", 0, false, false});
  edit_->onChange = [this] {
    if (!onChange) return;
    // Outside SetFileName the exception is left to propagate into the edit's RunGuarded.
    if (!changeError_) return onChange();
    try {
      onChange();
    } catch (...) {
      *changeError_ = std::current_exception();
    }
  };
  browse_->onClick = [this] { Browse(); };
}

std::string FileField::FileName() const {
  std::string name = Text();
  // The backslash is added only for an existing directory, so "C:\Data" naming a folder comes back
  // as "C:\Data\".
  if (!name.empty() && name.back() != '\\' && DirectoryExists(name)) name += '\\';
  return name;
}

void FileField::SetFileName(std::string_view name) {
  // The check runs before anything changes, so a refused name leaves the text as it was.
  if (!name.empty() && HasRefusedFileNameChar(name)) throw Exception(InvalidFileNameMessage(name));
  std::exception_ptr error;
  // Restores the previous changeError_ on every exit, including when SetText throws, so nested
  // SetFileName calls each keep their own slot.
  struct Catching {
    std::exception_ptr*& slot;
    std::exception_ptr* previous;
    ~Catching() { slot = previous; }
  } catching{changeError_, std::exchange(changeError_, &error)};
  edit_->SetText(name);
  // By this point the new text is already set; only onChange's error is passed on.
  if (error) std::rethrow_exception(error);
}

void FileField::Browse() {
  const std::string current = Text();
  const std::wstring filter = Utf8ToWide(DialogFilter(filter_));
  const std::wstring title = Utf8ToWide(title_);
  const std::string dir = ExtractFileDir(current);
  const std::wstring initialDir = Utf8ToWide(dir);
  // The dialog cannot show a folder whose name is longer than the classic
  // limit (some versions fail outright): it then starts where it would for
  // an empty field.
  const bool startInDir = !dir.empty() && DirectoryExists(dir) && LongPathForm(initialDir) == initialDir;

  // The buffer holds 32768 wide characters, and the copy stops one short, so at least one
  // terminating zero always follows the name.
  std::vector<wchar_t> file(32768, L'\0');
  // When the dialog starts in the folder, only the file part is filled in; otherwise the whole
  // text is used, and it is dropped if LongPathForm would change it.
  std::wstring currentName = Utf8ToWide(startInDir ? ExtractFileName(current) : current);
  if (!startInDir && LongPathForm(currentName) != currentName) currentName.clear();
  currentName.copy(file.data(), std::min(currentName.size(), file.size() - 1));

  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = GetAncestor(hwnd(), GA_ROOT);
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = static_cast<DWORD>(file.size());
  ofn.lpstrInitialDir = startInDir ? initialDir.c_str() : nullptr;
  ofn.lpstrTitle = title.c_str();
  // OFN_NOCHANGEDIR keeps the dialog from changing the process's current directory.
  ofn.Flags = OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_EXPLORER | OFN_NOCHANGEDIR;
  // Cancel, or a dialog failure, leaves the text alone.
  if (!GetOpenFileNameW(&ofn)) return;
  // Going through SetFileName applies the same character check. An error raised by onChange leaves
  // Browse here, before the focus moves.
  SetFileName(WideToUtf8(file.data()));
  edit_->Focus();
}

LRESULT FileField::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_SETFONT:
      edit_->SetFont(reinterpret_cast<HFONT>(wp));
      browse_->SetFont(reinterpret_cast<HFONT>(wp));
      break;
    case WM_SIZE:
      LayOut();
      break;
  }
  return PaintedControl::WndProc(msg, wp, lp);
}

void FileField::LayOut() {
  const int width = ClientWidth(), height = ClientHeight();
  // The button is square plus two pixels, with a two-pixel gap before it. For example, height 21
  // gives a button 23 wide and an edit that ends 25 pixels from the right.
  const int buttonWidth = height + 2;
  edit_->SetBounds({0, 0, width - buttonWidth - 2, height});
  browse_->SetBounds({width - buttonWidth, 0, buttonWidth, height});
}

}  // namespace kwz::widgets
