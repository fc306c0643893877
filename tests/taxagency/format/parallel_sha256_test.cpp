// The hash made on the helper thread is the hash of the whole input, when
// the caller reuses its buffers as a reader does: each one is waited for
// (WaitIfWithin) before it is filled again, while pieces of the others may
// still wait for the helper.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "taxagency/format/parallel_sha256.h"

namespace kwz::taxagency {
namespace {

struct Reading {
  const char* name;
  size_t queueDepth;
  size_t buffers;
  size_t bufferSize;
  std::vector<size_t> pieceSizes;  // taken in turn from each buffer's bytes
};

// Reads `input` through `reading`'s buffers in turn and hashes it piece by
// piece, as the signed file's reader and the verification do.
Sha256Digest HashThroughBuffers(const Bytes& input, const Reading& reading) {
  std::vector<Bytes> buffers(reading.buffers, Bytes(reading.bufferSize));
  ParallelSha256 sha(reading.queueDepth);
  size_t at = 0;
  size_t turn = 0;
  for (size_t index = 0; at < input.size(); index = (index + 1) % buffers.size()) {
    Bytes& buffer = buffers[index];
    sha.WaitIfWithin(buffer);
    const size_t filled = std::min(buffer.size(), input.size() - at);
    // Bytes that differ from the input's, then the input's: a piece hashed
    // after its buffer was refilled changes the hash.
    std::memset(buffer.data(), 0xA5, buffer.size());
    std::memcpy(buffer.data(), input.data() + at, filled);
    at += filled;
    for (size_t used = 0; used < filled; ++turn) {
      const size_t size = std::min(reading.pieceSizes[turn % reading.pieceSizes.size()], filled - used);
      sha.Update(ByteView(buffer.data() + used, size));
      used += size;
    }
  }
  for (Bytes& buffer : buffers) sha.WaitIfWithin(buffer);
  return sha.Final();
}

TEST(ParallelSha256, HashesTheWholeInputWhateverTheQueueAndThePieces) {
  std::mt19937 random(7);
  Bytes input(5 * 1024 * 1024 + 123);
  for (uint8_t& byte : input) byte = static_cast<uint8_t>(random());
  const Sha256Digest expected = Sha256::Of(input);
  const Reading readings[] = {
      {"one piece at a time, two buffers of pieces the helper takes", 1, 2, 256 << 10, {256 << 10}},
      {"a queue of four, three buffers, one piece per buffer", 4, 3, 256 << 10, {256 << 10}},
      {"a queue of four, three buffers, several pieces per buffer", 4, 3, 512 << 10, {64 << 10, 100 << 10, 7}},
      {"a queue of two, pieces of every size, small ones hashed at once", 2, 3, 300 << 10,
       {1, 65535, 65536, 200 << 10, 3}},
      {"a queue deeper than allowed is cut to the most", 99, 4, 128 << 10, {128 << 10}},
  };
  for (const Reading& reading : readings) {
    SCOPED_TRACE(reading.name);
    EXPECT_EQ(HashThroughBuffers(input, reading), expected);
  }
  EXPECT_EQ(HashThroughBuffers(Bytes(), readings[1]), Sha256::Of(ByteView()));
}

// A reading that fails part of the way through ends with pieces still
// queued: the hash is dropped without waiting for them to be hashed.
TEST(ParallelSha256, GoesAwayWithPiecesStillQueued) {
  Bytes buffer(4 << 20, 0x5A);
  for (int round = 0; round < 20; ++round) {
    ParallelSha256 sha(ParallelSha256::kMostQueued);
    for (size_t i = 0; i < ParallelSha256::kMostQueued; ++i) {
      sha.Update(ByteView(buffer.data() + i * (1 << 20), 1 << 20));
    }
  }
}

}  // namespace
}  // namespace kwz::taxagency
