#pragma once
// The class lists of TKeysOnForm. Portable.

#include <string_view>

namespace kwz::formaids {

// Controls that keep their Enter key (multi-line editors, grids, trees and
// list boxes): true when className is one of "TMemo", "TDBMemo",
// "TRichEdit", "TDBRichEdit", "TDBGrid", "TClientDataSetGrid",
// "TVirtualDBTreeExS", "TVirtualDBTreeEx", "TVirtualDataTree", "TListBox",
// "TSynMemo", compared without regard to letter case. The name is the
// control's own class: a class derived from one of these has its own name
// and does not match.
bool KeepsEnterKey(std::string_view className);

// The data grids that Enter walks column by column: "TDBGrid" and
// "TClientDataSetGrid", compared likewise.
bool IsDataGrid(std::string_view className);

}  // namespace kwz::formaids
