#include "taxagency/format/base64_source.h"

#include <algorithm>

namespace kwz::taxagency {

Base64Source::Base64Source(ByteSource& text, std::function<void(ByteView)> beforeOverwrite, size_t textChunk)
    : file_(text), beforeOverwrite_(std::move(beforeOverwrite)) {
  const size_t chunk = std::max<size_t>(textChunk, 4);
  for (auto& buffer : text_) buffer.resize(chunk);
  for (auto& buffer : buffers_) buffer.resize(Base64Decoder::MaxDecodedSize(chunk));
}

Base64Source::~Base64Source() {
  if (helper_.joinable()) {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    helper_.join();
  }
  if (!beforeOverwrite_) return;
  for (auto& buffer : buffers_) beforeOverwrite_(buffer);
}

void Base64Source::ReadAhead(uint64_t index) {
  Chunk& chunk = chunks_[index % kDecodedBuffers];
  // Its decoded buffer last held chunk index - 3, whose pieces the caller
  // no longer uses; its text buffer held chunk index - 2, decoded already.
  if (beforeOverwrite_) beforeOverwrite_(buffers_[index % kDecodedBuffers]);
  chunk = Chunk{};
  try {
    std::vector<char>& text = text_[index % kTextBuffers];
    chunk.textSize = file_.Read(reinterpret_cast<uint8_t*>(text.data()), text.size());
    if (chunk.textSize == 0) {
      chunk.kind = Chunk::Kind::Finish;
      readEnded_ = true;
    }
  } catch (...) {
    chunk.kind = Chunk::Kind::Failed;
    chunk.error = std::current_exception();
    readEnded_ = true;
  }
  // A text longer than one chunk is decoded by the helper from now on
  // (a thread costs more than decoding a small file).
  const bool startHelper = !helper_.joinable() && index > 0 && chunk.kind == Chunk::Kind::Decode;
  {
    std::lock_guard lock(mutex_);
    ++queued_;
  }
  if (startHelper) {
    helper_ = std::thread([this] { RunHelper(); });
  } else {
    changed_.notify_all();
  }
}

void Base64Source::DecodeNext() {
  const uint64_t index = decoded_;
  Chunk& chunk = chunks_[index % kDecodedBuffers];
  if (decodeFailed_) return;  // never asked for: the caller stops at the failed one
  uint8_t* out = buffers_[index % kDecodedBuffers].data();
  try {
    switch (chunk.kind) {
      case Chunk::Kind::Decode:
        chunk.decodedSize = decoder_.Decode(std::span<const char>(text_[index % kTextBuffers].data(), chunk.textSize), out);
        break;
      case Chunk::Kind::Finish:
        chunk.decodedSize = decoder_.Finish(out);
        break;
      case Chunk::Kind::Failed:
        decodeFailed_ = true;
        break;
    }
  } catch (...) {
    chunk.error = std::current_exception();
    decodeFailed_ = true;
  }
}

void Base64Source::RunHelper() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stop_ || decoded_ < queued_; });
    if (stop_) return;
    lock.unlock();
    DecodeNext();
    lock.lock();
    ++decoded_;
    changed_.notify_all();
  }
}

const Base64Source::Chunk& Base64Source::Await(uint64_t index) {
  if (helper_.joinable()) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return decoded_ > index; });
  } else {
    while (decoded_ <= index) {
      DecodeNext();
      ++decoded_;
    }
  }
  return chunks_[index % kDecodedBuffers];
}

void Base64Source::Refill() {
  while (at_ == size_ && !ended_) {
    const uint64_t index = handedOut_++;
    if (index == 0) ReadAhead(0);
    // The chunk after this one is read while this one is decoded and used.
    if (!readEnded_) ReadAhead(index + 1);
    const Chunk& chunk = Await(index);
    if (chunk.error) std::rethrow_exception(chunk.error);
    current_ = buffers_[index % kDecodedBuffers].data();
    at_ = 0;
    size_ = chunk.decodedSize;
    ended_ = chunk.kind == Chunk::Kind::Finish;
  }
}

ByteView Base64Source::Next(size_t max) {
  if (at_ == size_) Refill();
  const size_t take = std::min(max, size_ - at_);
  ByteView piece(current_ + at_, take);
  at_ += take;
  return piece;
}

}  // namespace kwz::taxagency
