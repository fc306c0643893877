/*
 * Tests a control's class name against two fixed lists. The comparison treats ASCII letters
 * without regard to case.
 */
#include "formaids/key_rules.h"

#include <algorithm>
#include <iterator>

namespace kwz::formaids {
namespace {

constexpr std::string_view kKeepEnter[] = {"TMemo",          "TDBMemo",           "TRichEdit",        "TDBRichEdit",
                                           "TDBGrid",        "TClientDataSetGrid", "TVirtualDBTreeExS", "TVirtualDBTreeEx",
                                           "TVirtualDataTree", "TListBox",         "TSynMemo"};
constexpr std::string_view kDataGrids[] = {"TDBGrid", "TClientDataSetGrid"};

// Folds only the letters A to Z. Every other byte, including non-ASCII ones, must match exactly.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  // The four-iterator std::equal returns false when the lengths differ. So "TMemo" does not match
  // "TMemoEx", and an empty name matches no entry.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) { return Lower(x) == Lower(y); });
}

template <size_t N>
bool InList(const std::string_view (&list)[N], std::string_view name) {
  return std::any_of(std::begin(list), std::end(list), [&](std::string_view entry) { return SameIgnoringCase(entry, name); });
}

}  // namespace

bool KeepsEnterKey(std::string_view className) { return InList(kKeepEnter, className); }
bool IsDataGrid(std::string_view className) { return InList(kDataGrids, className); }

}  // namespace kwz::formaids
