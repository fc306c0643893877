/*
 * Each editing call ends in Changed, which calls OnChange at once, or, while BeginUpdate calls are
 * still open, only marks that a change happened so that the outermost EndUpdate reports it once.
 */
#include "certs/string_list.h"

#include <utility>

#include "runtime/exception.h"

namespace kwz::certs {

const std::string& StringList::operator[](int index) const {
  CheckIndex(index);
  return items_[static_cast<size_t>(index)];
}

void StringList::Add(std::string item) {
  items_.push_back(std::move(item));
  Changed();
}

void StringList::Delete(int index) {
  CheckIndex(index);
  items_.erase(items_.begin() + index);
  Changed();
}

void StringList::Clear() {
  if (items_.empty()) return;
  items_.clear();
  Changed();
}

void StringList::Assign(std::vector<std::string> items) {
  items_ = std::move(items);
  Changed();
}

void StringList::EndUpdate() {
  if (updateDepth_ == 0) return;
  // Only the EndUpdate that closes the outermost update reports, and std::exchange clears the mark
  // so the next update starts clean; an EndUpdate at depth zero does nothing.
  if (--updateDepth_ == 0 && std::exchange(changedInUpdate_, false)) Changed();
}

void StringList::CheckIndex(int index) const {
  if (index < 0 || index >= Count()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

void StringList::Changed() {
  if (updateDepth_ > 0) {
    changedInUpdate_ = true;
    return;
  }
  if (OnChange) OnChange();
}

}  // namespace kwz::certs
