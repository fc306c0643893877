/*
 * Reads the Base64 text in chunks, decodes each into the next of three rotating buffers, and hands
 * out slices of the current one. The next buffer is used only once the current one is spent.
 */
#include "taxagency/format/base64_source.h"

#include <algorithm>

namespace kwz::taxagency {

Base64Source::Base64Source(ByteSource& text, std::function<void(ByteView)> beforeOverwrite, size_t textChunk)
    : file_(text), beforeOverwrite_(std::move(beforeOverwrite)), text_(std::max<size_t>(textChunk, 4)) {
  for (auto& buffer : buffers_) buffer.resize(Base64Decoder::MaxDecodedSize(text_.size()));
}

Base64Source::~Base64Source() {
  if (!beforeOverwrite_) return;
  for (auto& buffer : buffers_) beforeOverwrite_(buffer);
}

void Base64Source::Refill() {
  // A loop, since a chunk that is only line breaks decodes to zero bytes. A read of 0 flushes the
  // last partial group and sets ended_, after which Next returns empty.
  while (at_ == size_ && !ended_) {
    current_ = (current_ + 1) % kBuffers;
    decoded_ = buffers_[current_].data();
    if (beforeOverwrite_) beforeOverwrite_(buffers_[current_]);
    at_ = 0;
    const size_t got = file_.Read(reinterpret_cast<uint8_t*>(text_.data()), text_.size());
    if (got == 0) {
      size_ = decoder_.Finish(decoded_);
      ended_ = true;
    } else {
      size_ = decoder_.Decode(std::span<const char>(text_.data(), got), decoded_);
    }
  }
}

ByteView Base64Source::Next(size_t max) {
  if (at_ == size_) Refill();
  const size_t take = std::min(max, size_ - at_);
  ByteView piece(decoded_ + at_, take);
  at_ += take;
  return piece;
}

}  // namespace kwz::taxagency
