#pragma once
// The decoded bytes of a signed file's Base64 text, read and decoded in
// fixed buffers whatever the file's size.

#include <functional>
#include <vector>

#include "taxagency/format/base64.h"
#include "taxagency/format/byte_source.h"
#include "taxagency/format/der.h"

namespace kwz::taxagency {

// The decoded bytes of a Base64 text, handed out piece by piece. The pieces
// come from kBuffers buffers in turn, so a piece stays valid until the
// buffers after its own have been used up too.
class Base64Source {
 public:
  // `beforeOverwrite` is called with a buffer's whole range before new
  // bytes are decoded into it, and before the buffer goes away. The text is
  // read `textChunk` characters at a time.
  Base64Source(ByteSource& text, std::function<void(ByteView)> beforeOverwrite, size_t textChunk = kIoChunk);
  Base64Source(const Base64Source&) = delete;
  Base64Source& operator=(const Base64Source&) = delete;
  ~Base64Source();
  // Up to `max` next bytes (at least one unless the text has ended).
  ByteView Next(size_t max);

  // Enough for a consumer on another thread to work on two of them while
  // the third is filled.
  static constexpr int kBuffers = 3;

 private:
  void Refill();

  ByteSource& file_;
  std::function<void(ByteView)> beforeOverwrite_;
  Base64Decoder decoder_;
  std::vector<char> text_;
  std::vector<uint8_t> buffers_[kBuffers];
  uint8_t* decoded_ = nullptr;
  int current_ = kBuffers - 1;
  size_t at_ = 0;
  size_t size_ = 0;
  bool ended_ = false;
};

}  // namespace kwz::taxagency
