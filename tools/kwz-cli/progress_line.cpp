/*
 * Builds the text for one terminal line that is redrawn in place. FileStarted and InputRead record
 * the file and its progress, and return Draw's text only when kRedrawInterval has passed since the
 * last draw; otherwise they return an empty string. Draw pads with spaces over a longer earlier
 * line and widens drawnWidth_. Clear blanks that width and sets lastDraw_ to -1, so the next due
 * check passes.
 */
#include "tools/kwz-cli/progress_line.h"

#include <algorithm>
#include <cstdio>

#include "tools/kwz-cli/concat.h"
#include "widgets/path_text.h"

namespace kwz::cli {
namespace {

bool Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Counts characters, not display cells: each byte that is not a UTF-8 continuation byte counts as
// one, so "ñ" (two bytes) counts 1.
size_t Columns(std::string_view utf8) {
  size_t columns = 0;
  for (char c : utf8) columns += Continuation(c) ? 0 : 1;
  return columns;
}

// The last `columns` characters of `utf8`, after "..." when cut.
std::string LastColumns(std::string_view utf8, size_t columns) {
  if (Columns(utf8) <= columns) return std::string(utf8);
  if (columns <= 3) return std::string(columns, '.');
  // Example: 10 columns for a 15-character name keep its last 7 characters after "...". start
  // walks back until 7 lead bytes are passed, stopping on a lead byte, so no character is split.
  size_t keep = columns - 3;
  size_t start = utf8.size();
  while (start > 0 && keep > 0) {
    --start;
    if (!Continuation(utf8[start])) --keep;
  }
  return Concat({"...", utf8.substr(start)});
}

}  // namespace

ProgressLine::ProgressLine(std::string verb, size_t total, size_t width)
    : verb_(std::move(verb)), total_(total), width_(width) {}

std::string ProgressLine::FileStarted(size_t number, std::string_view name, double now, double started) {
  number_ = number;
  name_ = widgets::ExtractFileName(name);
  fileStart_ = started;
  done_ = size_ = 0;
  return now - lastDraw_ >= kRedrawInterval ? Draw(now) : std::string();
}

std::string ProgressLine::InputRead(uint64_t done, uint64_t size, double now) {
  done_ = done;
  size_ = size;
  // A file below kLargeFile never redraws here; its line changes only when the next file starts.
  return size >= kLargeFile && now - lastDraw_ >= kRedrawInterval ? Draw(now) : std::string();
}

std::string ProgressLine::Clear() {
  if (drawnWidth_ == 0) return {};
  std::string text = Concat({"\r", std::string(drawnWidth_, ' '), "\r"});
  drawnWidth_ = 0;
  lastDraw_ = -1;
  return text;
}

std::string ProgressLine::Draw(double now) {
  lastDraw_ = now;
  char head[96];
  if (total_ > 0) {
    std::snprintf(head, sizeof head, "%s %zu de %zu: ", verb_.c_str(), number_, total_);
  } else {
    std::snprintf(head, sizeof head, "%s %zu: ", verb_.c_str(), number_);
  }
  std::string tail;
  if (size_ >= kLargeFile) {
    const double seconds = now - fileStart_;
    const double megabytes = static_cast<double>(done_) / 1e6;
    char figures[64];
    std::snprintf(figures, sizeof figures, " %3d%% %.1f MB/s", static_cast<int>(done_ * 100 / size_),
                  seconds > 0 ? megabytes / seconds : 0.0);
    tail = figures;
    for (char& c : tail) {
      if (c == '.') c = ',';  // the decimal comma of Spanish
    }
  }
  const size_t fixed = Columns(head) + Columns(tail);
  std::string line = Concat({head, LastColumns(name_, width_ > fixed ? width_ - fixed : 0), tail});
  const size_t columns = Columns(line);
  std::string text = Concat({"\r", line});
  if (columns < drawnWidth_) text += std::string(drawnWidth_ - columns, ' ');
  drawnWidth_ = std::max(columns, drawnWidth_);
  return text;
}

}  // namespace kwz::cli
