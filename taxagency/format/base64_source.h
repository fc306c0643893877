#pragma once
// The decoded bytes of a signed file's Base64 text, read and decoded in
// fixed buffers whatever the file's size.

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "taxagency/format/base64.h"
#include "taxagency/format/byte_source.h"
#include "taxagency/format/der.h"

namespace kwz::taxagency {

// The decoded bytes of a Base64 text, handed out piece by piece. The pieces
// come from three buffers in turn, so a piece stays valid until the buffer
// after its own has been used up too.
//
// The text is read on the caller's thread (the source may report progress
// to objects that live there), one chunk ahead of the one handed out. When
// the text is longer than one chunk, a helper thread decodes it meanwhile,
// so that reading, decoding and what the caller does with the bytes
// overlap; a shorter text is decoded on the caller's thread alone. Either
// way, a failure to read or to decode a chunk is raised when that chunk's
// bytes are asked for, as if nothing were read ahead.
class Base64Source {
 public:
  // `beforeOverwrite` is called, on the caller's thread, with a buffer's
  // whole range before new bytes are decoded into it, and before the buffer
  // goes away. The text is read `textChunk` characters at a time.
  Base64Source(ByteSource& text, std::function<void(ByteView)> beforeOverwrite, size_t textChunk = kIoChunk);
  Base64Source(const Base64Source&) = delete;
  Base64Source& operator=(const Base64Source&) = delete;
  ~Base64Source();
  // Up to `max` next bytes (at least one unless the text has ended).
  ByteView Next(size_t max);

 private:
  static constexpr int kTextBuffers = 2;     // the chunk being decoded, the one read ahead
  static constexpr int kDecodedBuffers = 3;  // the one before the current, the current, the next

  // One chunk of the text on its way to decoded bytes.
  struct Chunk {
    enum class Kind { Decode, Finish, Failed } kind = Kind::Decode;
    size_t textSize = 0;
    size_t decodedSize = 0;
    std::exception_ptr error;  // of reading (Failed) or of decoding
  };

  void Refill();
  // Reads chunk `index` into its text buffer and queues it for decoding.
  void ReadAhead(uint64_t index);
  // Waits until chunk `index` is decoded (decodes it here without a helper).
  const Chunk& Await(uint64_t index);
  // Decodes the oldest queued chunk; on the helper thread when there is one.
  void DecodeNext();
  void RunHelper();

  ByteSource& file_;
  std::function<void(ByteView)> beforeOverwrite_;
  Base64Decoder decoder_;
  std::vector<char> text_[kTextBuffers];
  std::vector<uint8_t> buffers_[kDecodedBuffers];
  Chunk chunks_[kDecodedBuffers];
  bool readEnded_ = false;      // the text's end, or a failure to read, was met
  bool decodeFailed_ = false;   // a chunk failed: those after it are not decoded
  uint64_t handedOut_ = 0;      // chunks whose bytes were asked for
  uint64_t queued_ = 0;         // chunks read (guarded by mutex_ once the helper runs)
  uint64_t decoded_ = 0;        // chunks decoded (likewise)
  bool stop_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::thread helper_;

  const uint8_t* current_ = nullptr;
  size_t at_ = 0;
  size_t size_ = 0;
  bool ended_ = false;
};

}  // namespace kwz::taxagency
