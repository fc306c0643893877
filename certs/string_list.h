#pragma once
// StringList: a list of strings that reports each completed change of its
// content to its owner (OnChange). Every editing call is one change; between
// BeginUpdate and the matching EndUpdate the edits are gathered and reported
// as one change at the end, when there were any.

#include <functional>
#include <string>
#include <vector>

namespace kwz::certs {

class StringList {
 public:
  StringList() = default;
  StringList(const StringList&) = delete;
  StringList& operator=(const StringList&) = delete;

  // Called after each completed change; what it raises reaches the caller
  // of the editing operation, with the change already made.
  std::function<void()> OnChange;

  int Count() const noexcept { return static_cast<int>(items_.size()); }
  bool Empty() const noexcept { return items_.empty(); }
  // Raises kwz::EListError "List index out of bounds (%d)" outside 0..Count-1.
  const std::string& operator[](int index) const;
  const std::vector<std::string>& Items() const noexcept { return items_; }

  void Add(std::string item);
  // Raises kwz::EListError "List index out of bounds (%d)" outside 0..Count-1.
  void Delete(int index);
  // Clearing an empty list changes nothing.
  void Clear();
  // Replaces the whole content: one change.
  void Assign(std::vector<std::string> items);

  void BeginUpdate() noexcept { ++updateDepth_; }
  void EndUpdate();

 private:
  void CheckIndex(int index) const;
  void Changed();

  std::vector<std::string> items_;
  int updateDepth_ = 0;
  bool changedInUpdate_ = false;
};

}  // namespace kwz::certs
