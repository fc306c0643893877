#include "tools/kwz-cli/name_list.h"

namespace kwz::cli {
namespace {
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
}  // namespace

void NameList::Feed(std::string_view bytes) {
  for (char c : bytes) {
    const size_t at = offset_++;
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

void NameList::Finish() { EndLine(); }

void NameList::EndLine() {
  if (!line_.empty() && line_.back() == '\r' && !tooLong_) line_.pop_back();
  if (tooLong_) {
    sink_(std::string(), true);
  } else if (!line_.empty()) {
    sink_(line_, false);
  }
  line_.clear();
  tooLong_ = false;
}

}  // namespace kwz::cli
