/*
 * Splits bytes into lines as they arrive. Feed grows line_ and drops a leading UTF-8 byte-order
 * mark, EndLine hands each non-empty line to the sink, and Finish sends a last line that has no
 * line end. A NUL byte sets undecodable_ and discards the pending line for good.
 */
#include "tools/kwz-cli/name_list.h"

namespace kwz::cli {
namespace {
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The first kShownBytes bytes of `line` (no character cut in two) and "…".
std::string Shortened(const std::string& line) {
  if (line.size() <= NameList::kShownBytes) return line;
  size_t end = NameList::kShownBytes;
  while (end > 0 && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) --end;
  return line.substr(0, end) + "\xE2\x80\xA6";
}

}  // namespace

void NameList::Feed(std::string_view bytes) {
  if (undecodable_) return;
  for (char c : bytes) {
    if (c == '\0') {
      undecodable_ = true;
      line_.clear();
      return;
    }
    const size_t at = offset_++;
    // offset_ counts bytes across calls, so a mark split between two Feed calls is still
    // recognised. line_.size() == at holds only while every earlier byte matched the mark.
    if (at < kByteOrderMark.size() && line_.size() == at && c == kByteOrderMark[at]) {
      line_ += c;  // maybe the mark; decided once it is complete
      if (at + 1 == kByteOrderMark.size()) line_.clear();
      continue;
    }
    if (c == '\n') {
      EndLine();
    } else if (line_.size() < kMaxLine) {
      line_ += c;
    } else {
      tooLong_ = true;
    }
  }
}

void NameList::Finish() {
  if (!undecodable_) EndLine();
}

void NameList::EndLine() {
  if (!line_.empty() && line_.back() == '\r' && !tooLong_) line_.pop_back();
  if (tooLong_) {
    sink_(Shortened(line_), true);
  } else if (!line_.empty()) {
    sink_(line_, false);
  }
  line_.clear();
  tooLong_ = false;
}

}  // namespace kwz::cli
