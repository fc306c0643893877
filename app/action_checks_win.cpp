/*
 * Windows side of the input checks: names go from UTF-8 to wide text before the file test, and a
 * failed check or a refused overwrite ends the handler through widgets::Abort after its message or
 * question.
 */
#include "app/action_checks.h"

#include <windows.h>

#include "runtime/win_paths.h"
#include "runtime/win_text.h"
#include "widgets/application.h"
#include "widgets/dialogs.h"

namespace kwz::app {
namespace {

constexpr std::string_view kDestinationExists = "Ya existe el fichero destino ";
// One carriage return between the name and the question, no line feed.
constexpr std::string_view kOverwriteQuestion = "\r¿Quieres sobreescrir el mismo?";

}  // namespace

bool IsExistingFile(const std::string& name) { return kwz::IsExistingFile(Utf8ToWide(name)); }

void Require(bool holds, std::string_view message, widgets::Window* focus) {
  if (holds) return;
  widgets::ShowMessage(message);
  if (focus) focus->Focus();
  widgets::Abort();
}

void ConfirmOverwrite(const std::string& destination) {
  if (!IsExistingFile(destination)) return;
  std::string question;
  // Example: for C:\a.xml the dialog shows the existing-file text, then "C:\a.xml" in double
  // quotes, then the question after a carriage return.
  question.append(kDestinationExists).append(1, '"').append(destination).append(1, '"').append(kOverwriteQuestion);
  if (!widgets::AskConfirmation(question)) widgets::Abort();
}

}  // namespace kwz::app
