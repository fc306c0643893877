#pragma once
// The names of a list file (--lista), read as the bytes arrive so that a
// batch can start on the first name while the rest is still being written
// to a pipe: UTF-8, one name a line, LF or CR LF, an optional byte-order
// mark at the start, empty lines skipped. A line longer than any Windows
// path is not kept whole (memory stays bounded): it is reported as too
// long. A NUL byte (a list in UTF-16, say) makes the list undecodable: no
// name is taken from that line on. Portable.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace kwz::cli {

class NameList {
 public:
  // Longest line kept: 32,767 UTF-16 characters take at most three times
  // as many bytes of UTF-8.
  static constexpr size_t kMaxLine = 3 * 32767;

  // How much of a line too long is shown: its first bytes, then "…".
  static constexpr size_t kShownBytes = 60;

  // Called with each name; `tooLong` when the line was longer than
  // kMaxLine (the name is then the line's beginning, shortened).
  using Sink = std::function<void(const std::string& name, bool tooLong)>;

  explicit NameList(Sink sink) : sink_(std::move(sink)) {}

  void Feed(std::string_view bytes);
  // The real end of the list: its last line, if it has no line end, is a
  // name. (A list cut short by a read error is not finished: its last line,
  // perhaps cut, is not used.)
  void Finish();
  // True once a NUL byte has been met; Feed and Finish do nothing more.
  bool undecodable() const noexcept { return undecodable_; }

 private:
  void EndLine();

  Sink sink_;
  std::string line_;
  bool tooLong_ = false;
  bool undecodable_ = false;
  size_t offset_ = 0;  // bytes seen, for the byte-order mark
};

}  // namespace kwz::cli
