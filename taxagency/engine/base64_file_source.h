#pragma once
// The decoded bytes of a signed file's Base64 text, read and decoded in
// fixed buffers whatever the file's size.

#include <functional>
#include <vector>

#include "taxagency/engine/base64.h"
#include "taxagency/engine/der.h"
#include "taxagency/engine/input_file.h"

namespace kwz::taxagency {

// The decoded bytes of a Base64 text file, handed out piece by piece. The
// pieces come from two buffers in turn, so a piece stays valid until the
// buffer after its own has been used up too.
class Base64FileSource {
 public:
  // `beforeOverwrite` is called with a buffer's whole range before new
  // bytes are decoded into it, and before the buffer goes away.
  Base64FileSource(InputFile& file, std::function<void(ByteView)> beforeOverwrite);
  Base64FileSource(const Base64FileSource&) = delete;
  Base64FileSource& operator=(const Base64FileSource&) = delete;
  ~Base64FileSource();
  // Up to `max` next bytes (at least one unless the text has ended).
  ByteView Next(size_t max);

 private:
  void Refill();

  InputFile& file_;
  std::function<void(ByteView)> beforeOverwrite_;
  Base64Decoder decoder_;
  std::vector<char> text_;
  std::vector<uint8_t> buffers_[2];
  uint8_t* decoded_ = nullptr;
  int current_ = 1;
  size_t at_ = 0;
  size_t size_ = 0;
  bool ended_ = false;
};

}  // namespace kwz::taxagency
