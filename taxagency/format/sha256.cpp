/*
 * Computes SHA-256 incrementally. Update gathers input into 64-byte blocks and hands whole blocks
 * to a compression function, and Final pads the remainder and reads the digest out of the state.
 * Two compression functions share one signature: a portable one that works word by word, and one
 * that uses the processor's SHA instructions. Best picks between them once using CPUID, and the
 * constructor stores the choice in compress_. Both read and write the state as eight words in
 * a-to-h order, so either can continue what the other began.
 */
#include "taxagency/format/sha256.h"

#include <cpuid.h>
#include <immintrin.h>

#include <cstring>

namespace kwz::taxagency {
namespace {

// These are the eight words a hash starts from; the constructor copies them into state_.
constexpr uint32_t kInitial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                  0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// Holds one constant per round. The SHA-instruction path reads four at a time with an aligned
// load, which is why the table is 16-byte aligned.
alignas(16) constexpr uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

inline uint32_t Rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

void CompressPortable(uint32_t state[8], const uint8_t* data, size_t blocks) {
  for (; blocks > 0; --blocks, data += 64) {
    uint32_t w[64];
    // Message words are big-endian: the first byte of each group of four becomes the top eight
    // bits.
    for (int i = 0; i < 16; ++i) {
      w[i] = (uint32_t{data[4 * i]} << 24) | (uint32_t{data[4 * i + 1]} << 16) | (uint32_t{data[4 * i + 2]} << 8) |
             uint32_t{data[4 * i + 3]};
    }
    // Expands the 16 block words to 64. Each new word depends on the words 2, 7, 15 and 16 places
    // back.
    for (int i = 16; i < 64; ++i) {
      uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
      uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int i = 0; i < 64; ++i) {
      uint32_t t1 = h + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRound[i] + w[i];
      uint32_t t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
      // Shifts the working variables one place per round, with the two sums entering at e and at
      // a.
      h = g, g = f, f = e, e = d + t1, d = c, c = b, b = a, a = t1 + t2;
    }
    // Adds the block's result to the state it started from; the unsigned arithmetic wraps modulo
    // 2^32.
    state[0] += a, state[1] += b, state[2] += c, state[3] += d;
    state[4] += e, state[5] += f, state[6] += g, state[7] += h;
  }
}

// The SHA extensions keep the state as two registers, ABEF and CDGH, and do
// two rounds per instruction; the message schedule advances four words at a
// time with sha256msg1/sha256msg2.
__attribute__((target("sha,sse4.1,ssse3"))) void CompressShaNi(uint32_t state[8], const uint8_t* data,
                                                                size_t blocks) {
  // Reverses the bytes of each 32-bit lane, so the loaded block gives the same big-endian words as
  // the portable loop.
  const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
  __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[0]));
  __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[4]));
  // Reorders the a..h words into the ABEF and CDGH pairs the round instruction expects; the
  // shuffles after the loop undo this.
  __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
  __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
  __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
  __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);

  for (; blocks > 0; --blocks, data += 64) {
    const __m128i abefStart = abef;
    const __m128i cdghStart = cdgh;
    __m128i w[4];
    for (int i = 0; i < 4; ++i) {
      w[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * i)), byteSwap);
    }
#pragma GCC unroll 16
    // Each group does four rounds through two sha256rnds2 calls. The second call takes the upper
    // two message words, moved down by the 0x0E shuffle.
    for (int group = 0; group < 16; ++group) {
      // From the fifth group on, w[group & 3] still holds the words 16 back and is overwritten
      // with the next four. The other three slots hold the words 12, 8 and 4 back.
      if (group >= 4) {
        // W[t] = σ1(W[t-2]) + W[t-7] + σ0(W[t-15]) + W[t-16], four words at once.
        __m128i older = _mm_sha256msg1_epu32(w[group & 3], w[(group + 1) & 3]);
        __m128i middle = _mm_alignr_epi8(w[(group + 3) & 3], w[(group + 2) & 3], 4);
        w[group & 3] = _mm_sha256msg2_epu32(_mm_add_epi32(older, middle), w[(group + 3) & 3]);
      }
      __m128i message =
          _mm_add_epi32(w[group & 3], _mm_load_si128(reinterpret_cast<const __m128i*>(&kRound[4 * group])));
      cdgh = _mm_sha256rnds2_epu32(cdgh, abef, message);
      abef = _mm_sha256rnds2_epu32(abef, cdgh, _mm_shuffle_epi32(message, 0x0E));
    }
    // Each block's result is added to the state it started from, as in the portable code.
    abef = _mm_add_epi32(abef, abefStart);
    cdgh = _mm_add_epi32(cdgh, cdghStart);
  }

  __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
  __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[0]), _mm_blend_epi16(feba, dchg, 0xF0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[4]), _mm_alignr_epi8(dchg, feba, 8));
}

bool HasShaExtensions() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  // __get_cpuid returns false when the processor lacks the leaf; the portable code is then used.
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
  const bool ssse3 = ecx & (1u << 9), sse41 = ecx & (1u << 19);
  if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
  // The SHA flag is bit 29 of EBX in leaf 7. The SSSE3 and SSE4.1 flags checked above are also
  // required, for the shuffles and blends.
  const bool sha = ebx & (1u << 29);
  return ssse3 && sse41 && sha;
}

Sha256::CompressFunction Best() {
  // A function-local static is initialised only once, even with several threads, so Best runs
  // CPUID at most once.
  static const Sha256::CompressFunction best = HasShaExtensions() ? CompressShaNi : CompressPortable;
  return best;
}

}  // namespace

Sha256::CompressFunction Sha256::Portable() noexcept { return CompressPortable; }
// Unlike Best, this checks the processor on every call.
Sha256::CompressFunction Sha256::ShaNi() noexcept { return HasShaExtensions() ? CompressShaNi : nullptr; }

Sha256::Sha256() noexcept : Sha256(Best()) {}

Sha256::Sha256(CompressFunction compress) noexcept : compress_(compress) {
  std::memcpy(state_, kInitial, sizeof state_);
}

void Sha256::Update(std::span<const uint8_t> data) noexcept {
  const uint8_t* p = data.data();
  size_t n = data.size();
  total_ += n;
  // Fills a partly filled buffer first. For example, with 60 bytes buffered and 10 arriving, 4
  // complete the block, which is compressed, and the other 6 are buffered.
  if (buffered_ > 0) {
    size_t take = std::min(n, 64 - buffered_);
    std::memcpy(buffer_ + buffered_, p, take);
    buffered_ += take, p += take, n -= take;
    // Still short of a full block: n is now zero and buffered_ keeps its count.
    if (buffered_ < 64) return;
    compress_(state_, buffer_, 1);
    buffered_ = 0;
  }
  // Whole blocks are compressed straight from the input, with no copy.
  if (n >= 64) {
    compress_(state_, p, n / 64);
    p += n / 64 * 64;
    n %= 64;
  }
  if (n > 0) std::memcpy(buffer_, p, n);  // p may be null when the data is empty
  buffered_ = n;
}

Sha256Digest Sha256::Final() noexcept {
  // The message length in bits goes, big-endian, into the last eight bytes of the padded tail.
  const uint64_t bits = total_ * 8;
  uint8_t tail[128] = {};
  std::memcpy(tail, buffer_, buffered_);
  tail[buffered_] = 0x80;
  // The 0x80 byte and the 8-byte length must fit after the data. With 55 bytes buffered they fit
  // in one block (0x80 at byte 55, the length at 56..63). With 56 or more, a second block is
  // needed and the length goes to bytes 120..127.
  const size_t length = buffered_ < 56 ? 64 : 128;
  for (int i = 0; i < 8; ++i) tail[length - 1 - i] = static_cast<uint8_t>(bits >> (8 * i));
  compress_(state_, tail, length / 64);
  Sha256Digest digest;
  for (int i = 0; i < 8; ++i) {
    // The digest is each state word written big-endian, starting from a.
    for (int j = 0; j < 4; ++j) digest[4 * i + j] = static_cast<uint8_t>(state_[i] >> (24 - 8 * j));
  }
  return digest;
}

Sha256Digest Sha256::Of(std::span<const uint8_t> data) noexcept {
  // A one-shot hash that uses the implementation Best picked.
  Sha256 sha;
  sha.Update(data);
  return sha.Final();
}

}  // namespace kwz::taxagency
