#include "app/component_run.h"

#include <exception>
#include <memory>
#include <string>

namespace kwz::app {
namespace {

COLORREF AsColorRef(signing::Colour colour) { return RGB(colour.red, colour.green, colour.blue); }

void AppendLines(widgets::ResultBox& box, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) box.AppendLine(line);
}

}  // namespace

void RunComponentInResultBox(widgets::ResultBox& box, signing::Operation operation,
                             signing::TaxAgencyComponentFactory& factory, const ComponentCall& call) {
  try {
    box.Clear();
    box.SetBackground(AsColorRef(signing::kWorkingColour));
    box.Repaint();
    box.AppendLine(signing::WaitingLine(operation));
    // The call blocks the window: the waiting line must be on screen first.
    box.Repaint();

    std::unique_ptr<signing::TaxAgencyComponent> component = factory.Create();
    try {
      const signing::ComponentResult result = call(*component);
      AppendLines(box, signing::AnswerLines(operation, result));
      box.SetBackground(AsColorRef(signing::AnswerColour(result)));
    } catch (...) {
      box.AppendLine(signing::ClosingLine(operation));
      component.reset();
      throw;
    }
    box.AppendLine(signing::ClosingLine(operation));
    component.reset();
  } catch (const std::exception&) {
    AppendLines(box, signing::ProcessErrorLines(operation));
    box.SetBackground(AsColorRef(signing::kFailureColour));
  }
}

}  // namespace kwz::app
