#pragma once
// One operation of the tax agency's component, reported in a page's result
// box: the box is cleared and shows the waiting line, the component is
// created and called once, and the outcome is written below in one of four
// endings, green on success and red on any failure.

#include <functional>

#include "signing/result_report.h"
#include "signing/tax_agency_component.h"
#include "widgets/result_box.h"

namespace kwz::app {

using ComponentCall = std::function<signing::ComponentResult(signing::TaxAgencyComponent&)>;

// Never throws for a failure of the component: its creation failing, the
// call failing or the answer not being text end in the error lines on red.
// The component is released before the function returns.
void RunComponentInResultBox(widgets::ResultBox& box, signing::Operation operation,
                             signing::TaxAgencyComponentFactory& factory, const ComponentCall& call);

}  // namespace kwz::app
