#pragma once
// The one-line progress display of a batch on a terminal: the file being
// worked on, how many of how many, and for a large file its percentage and
// speed. It gives the text to write (a carriage return, the line, spaces
// over what is left of a longer one); redrawn at most ten times a second.
// Portable: times are seconds from any fixed point.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kwz::cli {

class ProgressLine {
 public:
  // Files of this size or more show their percentage and speed.
  static constexpr uint64_t kLargeFile = 8u << 20;
  static constexpr double kRedrawInterval = 0.1;

  // `verb` heads the line ("Firmando"); `total` is the number of files,
  // 0 when not known beforehand; `width` the columns the line may take.
  ProgressLine(std::string verb, size_t total, size_t width = 79);

  // File `number` (from 1) begins. Empty when no redraw is due.
  std::string FileStarted(size_t number, std::string_view name, double now) {
    return FileStarted(number, name, now, now);
  }
  // The line turns to file `number`, begun at `started` (its speed counts
  // from then).
  std::string FileStarted(size_t number, std::string_view name, double now, double started);
  // The current file has been read up to `done` of `size` bytes.
  std::string InputRead(uint64_t done, uint64_t size, double now);
  // Text that blanks the line, when one has been drawn.
  std::string Clear();

 private:
  std::string Draw(double now);

  std::string verb_;
  size_t total_;
  size_t width_;
  size_t number_ = 0;
  std::string name_;
  double fileStart_ = 0;
  uint64_t done_ = 0;
  uint64_t size_ = 0;
  double lastDraw_ = -1;
  size_t drawnWidth_ = 0;
};

}  // namespace kwz::cli
