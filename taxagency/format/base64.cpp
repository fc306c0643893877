#include "taxagency/format/base64.h"

#include <cpuid.h>
#include <immintrin.h>

#include <array>
#include <cstring>

#include "taxagency/format/status.h"

namespace kwz::taxagency {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Two output characters for every 12-bit value, so that three input bytes
// take two look-ups.
struct PairTable {
  std::array<uint16_t, 4096> pairs;
  PairTable() {
    for (int i = 0; i < 4096; ++i) {
      uint8_t both[2] = {static_cast<uint8_t>(kAlphabet[i >> 6]), static_cast<uint8_t>(kAlphabet[i & 63])};
      std::memcpy(&pairs[i], both, 2);
    }
  }
};
const PairTable kPairs;

// Per character position in a group of four, the decoded bits already in
// place in a 24-bit big-endian value; kBad (above 24 bits) marks anything
// outside the alphabet, so that one OR tells whether the group is clean.
constexpr uint32_t kBad = 0x01000000;
struct DecodeTables {
  std::array<std::array<uint32_t, 256>, 4> at;
  std::array<int8_t, 256> value;
  DecodeTables() {
    value.fill(-1);
    for (auto& table : at) table.fill(kBad);
    for (int i = 0; i < 64; ++i) {
      const uint8_t c = static_cast<uint8_t>(kAlphabet[i]);
      value[c] = static_cast<int8_t>(i);
      for (int position = 0; position < 4; ++position) at[position][c] = uint32_t(i) << (18 - 6 * position);
    }
  }
};
const DecodeTables kDecode;

inline void EncodeGroup(const uint8_t* in, char* out) {
  const uint32_t v = (uint32_t{in[0]} << 16) | (uint32_t{in[1]} << 8) | in[2];
  std::memcpy(out, &kPairs.pairs[v >> 12], 2);
  std::memcpy(out + 2, &kPairs.pairs[v & 0xFFF], 2);
}

// One full line: 48 bytes give 64 characters and CR LF.
inline void EncodeLine(const uint8_t* in, char* out) {
  for (int i = 0; i < 16; ++i) EncodeGroup(in + 3 * i, out + 4 * i);
  out[64] = '\r';
  out[65] = '\n';
}

// 32 characters at once with AVX2: each character's class is looked up by
// its low and high nibble (a character outside the alphabet has a bit in
// both), shifted to its 6-bit value, and the 32 values packed into 24
// bytes. False, with nothing written, when any character is not of the
// alphabet (a line break, padding, damage): the caller goes on one by one.
// Writes 32 bytes at `out` (the last 8 are overwritten later).
__attribute__((target("avx2"))) bool DecodeBlockAvx2(const uint8_t* in, uint8_t* out) {
  const __m256i text = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
  const __m256i lowTable = _mm256_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1A,
                                            0x1B, 0x1B, 0x1B, 0x1A, 0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                                            0x11, 0x11, 0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A);
  const __m256i highTable = _mm256_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10,
                                             0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08,
                                             0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10);
  // What to add to a character, by its high nibble ('/' apart), to get its value.
  const __m256i shiftTable = _mm256_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 19, 4,
                                              -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m256i slash = _mm256_set1_epi8(0x2F);
  const __m256i nibbleMask = _mm256_set1_epi8(0x0F);
  const __m256i highNibbles = _mm256_and_si256(_mm256_srli_epi32(text, 4), nibbleMask);
  const __m256i lowNibbles = _mm256_and_si256(text, nibbleMask);
  const __m256i low = _mm256_shuffle_epi8(lowTable, lowNibbles);
  const __m256i high = _mm256_shuffle_epi8(highTable, highNibbles);
  if (!_mm256_testz_si256(low, high)) return false;
  const __m256i isSlash = _mm256_cmpeq_epi8(text, slash);
  const __m256i shift = _mm256_shuffle_epi8(shiftTable, _mm256_add_epi8(isSlash, highNibbles));
  const __m256i values = _mm256_add_epi8(text, shift);
  // Four 6-bit values to one 24-bit group per 32-bit lane, then the groups'
  // three bytes each in order, gathered in the low 24 bytes.
  const __m256i pairs = _mm256_maddubs_epi16(values, _mm256_set1_epi32(0x01400140));
  const __m256i groups = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00011000));
  const __m256i bytes = _mm256_shuffle_epi8(groups, _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1,
                                                                     -1, 2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1,
                                                                     -1, -1, -1));
  const __m256i packed = _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), packed);
  return true;
}

bool HasAvx2() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
  const bool osSavesYmm = (ecx & (1u << 27)) && (ecx & (1u << 28));  // OSXSAVE, AVX
  if (!osSavesYmm) return false;
  unsigned xcr0Low = 0, xcr0High = 0;
  __asm__("xgetbv" : "=a"(xcr0Low), "=d"(xcr0High) : "c"(0));
  if ((xcr0Low & 0x6) != 0x6) return false;  // XMM and YMM state
  if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
  return (ebx & (1u << 5)) != 0;
}

using DecodeBlockFunction = bool (*)(const uint8_t* in, uint8_t* out);
DecodeBlockFunction BlockDecoder() {
  static const DecodeBlockFunction decoder = HasAvx2() ? DecodeBlockAvx2 : nullptr;
  return decoder;
}

inline bool IsSpace(uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

[[noreturn]] void BadText() { throw EngineError(Status::kNotSignedDocument, L"Base64"); }

}  // namespace

uint64_t Base64LineEncoder::EncodedLength(uint64_t bytes) noexcept {
  const uint64_t characters = (bytes + 2) / 3 * 4;
  const uint64_t lines = (characters + 63) / 64;
  return characters + 2 * lines;
}

void Base64LineEncoder::Encode(std::span<const uint8_t> data, std::string& out) {
  const uint8_t* p = data.data();
  size_t n = data.size();
  if (pendingSize_ > 0) {
    const size_t take = std::min(n, sizeof pending_ - pendingSize_);
    std::memcpy(pending_ + pendingSize_, p, take);
    pendingSize_ += take, p += take, n -= take;
    if (pendingSize_ < sizeof pending_) return;
    const size_t at = out.size();
    out.resize(at + 66);
    EncodeLine(pending_, out.data() + at);
    pendingSize_ = 0;
  }
  const size_t lines = n / 48;
  size_t at = out.size();
  out.resize(at + lines * 66);
  for (size_t i = 0; i < lines; ++i, p += 48, at += 66) EncodeLine(p, out.data() + at);
  n -= lines * 48;
  std::memcpy(pending_, p, n);
  pendingSize_ = n;
}

void Base64LineEncoder::Finish(std::string& out) {
  if (pendingSize_ == 0) return;
  const size_t whole = pendingSize_ / 3 * 3;
  char line[66];
  size_t length = 0;
  for (size_t i = 0; i < whole; i += 3, length += 4) EncodeGroup(pending_ + i, line + length);
  const size_t rest = pendingSize_ - whole;
  if (rest > 0) {
    uint8_t last[3] = {pending_[whole], rest > 1 ? pending_[whole + 1] : uint8_t{0}, 0};
    EncodeGroup(last, line + length);
    line[length + 3] = '=';
    if (rest == 1) line[length + 2] = '=';
    length += 4;
  }
  line[length++] = '\r';
  line[length++] = '\n';
  out.append(line, length);
  pendingSize_ = 0;
}

Base64Decoder::Base64Decoder(bool vectors) noexcept : useBlocks_(vectors ? BlockDecoder() : nullptr) {}

size_t Base64Decoder::Decode(std::span<const char> text, uint8_t* out) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(text.data());
  const uint8_t* const end = p + text.size();
  uint8_t* const start = out;
  while (p < end) {
    // Fast path: a clean group of four at a group boundary.
    if (count_ == 0 && padding_ == 0) {
      for (;;) {
        // Blocks of 32 while there is room for the 32 bytes each writes,
        // stepping over the line breaks between them.
        if (useBlocks_) {
          while (end - p >= 48) {
            if (p[0] == '\r' && p[1] == '\n') {
              p += 2;
            } else if (p[0] == '\n') {
              ++p;
            } else if (useBlocks_(p, out)) {
              p += 32, out += 24;
            } else {
              break;
            }
          }
        }
        while (end - p >= 4) {
          const uint32_t v = kDecode.at[0][p[0]] | kDecode.at[1][p[1]] | kDecode.at[2][p[2]] | kDecode.at[3][p[3]];
          if (v & kBad) break;
          out[0] = static_cast<uint8_t>(v >> 16);
          out[1] = static_cast<uint8_t>(v >> 8);
          out[2] = static_cast<uint8_t>(v);
          out += 3, p += 4;
        }
        // The line break between whole groups, where every line ends:
        // stepped over here so that the blocks go on with the next line.
        if (end - p >= 2 && p[0] == '\r' && p[1] == '\n') {
          p += 2;
        } else if (p < end && p[0] == '\n') {
          ++p;
        } else {
          break;
        }
      }
      if (p == end) break;
    }
    const uint8_t c = *p++;
    if (IsSpace(c)) continue;
    if (c == '=') {
      // Padding completes a group of two or three characters.
      if (count_ + padding_ < 2 || count_ + padding_ >= 4) BadText();
      ++padding_;
      continue;
    }
    if (padding_ > 0 || kDecode.value[c] < 0) BadText();
    bits_ = (bits_ << 6) | static_cast<uint32_t>(kDecode.value[c]);
    if (++count_ == 4) {
      out[0] = static_cast<uint8_t>(bits_ >> 16);
      out[1] = static_cast<uint8_t>(bits_ >> 8);
      out[2] = static_cast<uint8_t>(bits_);
      out += 3;
      bits_ = 0, count_ = 0;
    }
  }
  return static_cast<size_t>(out - start);
}

size_t Base64Decoder::Finish(uint8_t* out) {
  size_t written = 0;
  if (count_ == 1) BadText();
  if (count_ == 2) {
    out[0] = static_cast<uint8_t>(bits_ >> 4);
    written = 1;
  } else if (count_ == 3) {
    out[0] = static_cast<uint8_t>(bits_ >> 10);
    out[1] = static_cast<uint8_t>(bits_ >> 2);
    written = 2;
  }
  if (count_ + padding_ != 0 && count_ + padding_ != 4 && padding_ != 0) BadText();
  bits_ = 0, count_ = 0, padding_ = 0;
  return written;
}

}  // namespace kwz::taxagency
