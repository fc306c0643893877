#pragma once
// A file field: a one-line text field with a browse button that opens the
// system's file-open dialog.

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "widgets/button.h"
#include "widgets/edit.h"
#include "widgets/painted_control.h"

namespace kwz::widgets {

struct FileFieldArgs {
  std::string filter;       // "description|pattern|description|pattern"
  std::string dialogTitle;
};

class FileField : public PaintedControl {
 public:
  FileField(Window& parent, const FileFieldArgs& args);

  // The field's text; it ends with a backslash when it names an existing
  // directory.
  std::string FileName() const;
  // Sets the field's text. Raises kwz::Exception "Invalid file name - %s"
  // for a non-empty name with a slash, "<", ">", a double quote, "?", "*" or
  // "|"; the text is then unchanged. Setting the text the field already
  // holds changes nothing and fires no onChange. An error that onChange
  // raises reaches the caller (the new text stays), so whoever set the name
  // stops there; a change the user types shows it in the general error box.
  void SetFileName(std::string_view name);
  std::string Text() const { return edit_->Text(); }

  // Opens the file-open dialog (filter, title, no read-only box), starting in
  // the directory of the current name when it exists, with the name filled
  // in. A folder too long for the dialog is not entered, and a name too long
  // for it is not filled in. A chosen file replaces the text and the focus
  // goes back to the text.
  void Browse();

  Edit& edit() { return *edit_; }
  Button& browseButton() { return *browse_; }

  // Fired on every change of the text, typed or set.
  std::function<void()> onChange;

 protected:
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  void LayOut();

  // While SetFileName runs: where the error of onChange goes.
  std::exception_ptr* changeError_ = nullptr;
  std::string filter_;
  std::string title_;
  std::unique_ptr<Edit> edit_;
  std::unique_ptr<Button> browse_;
};

}  // namespace kwz::widgets
