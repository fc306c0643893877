/*
 * Decodes a PNG held in memory. The chunk loop checks each chunk's CRC, requires IHDR first,
 * collects PLTE, tRNS and every IDAT body, and stops at IEND. The joined IDAT data is inflated to
 * exactly one filter byte plus rowBytes per row, the row filters are undone, and each pixel is
 * widened to 8-bit RGBA. Palette images take their alpha from tRNS, while grey and RGB images use
 * a tRNS colour key. All reads go through Reader, and every fault raises EInvalidPicture through
 * Fail.
 */
#include "widgets/png_decoder.h"

#include <zlib.h>

#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace kwz::widgets {
namespace {

constexpr std::array<uint8_t, 8> kSignature{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// Being noreturn lets ChannelsOf end a switch with it without returning a value.
[[noreturn]] void Fail(const std::string& what) { throw EInvalidPicture("Invalid PNG image: " + what); }

// Every read of the file goes through here: bounds-checked, big-endian.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> data) : data_(data) {}
  bool AtEnd() const { return pos_ == data_.size(); }
  std::span<const uint8_t> Bytes(size_t n) {
    // Comparing n with the bytes left, rather than pos_ + n with the size, means a huge n cannot
    // wrap around and pass.
    if (n > data_.size() - pos_) Fail("truncated file");
    auto out = data_.subspan(pos_, n);
    pos_ += n;
    return out;
  }
  uint32_t U32() {
    auto b = Bytes(4);
    // Big-endian: bytes 00 00 01 02 give 258.
    return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
  }

 private:
  std::span<const uint8_t> data_;
  size_t pos_ = 0;
};

struct Header {
  uint32_t width = 0;
  uint32_t height = 0;
  int bitDepth = 0;
  int colorType = 0;
  int channels = 0;
};

// Samples per pixel for each colour type; a palette pixel is one index sample.
int ChannelsOf(int colorType) {
  switch (colorType) {
    case 0: return 1;  // grey
    case 2: return 3;  // RGB
    case 3: return 1;  // palette index
    case 4: return 2;  // grey + alpha
    case 6: return 4;  // RGBA
    default: Fail("unknown colour type " + std::to_string(colorType));
  }
}

bool DepthAllowed(int colorType, int depth) {
  switch (colorType) {
    case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    // RGB, grey with alpha and RGBA reach this default, and allow only 8 or 16 bits.
    default: return depth == 8 || depth == 16;
  }
}

Header ReadHeader(std::span<const uint8_t> body) {
  // The IHDR body is width and height, four bytes each, then five one-byte fields.
  if (body.size() != 13) Fail("bad IHDR length");
  Reader r(body);
  Header h;
  h.width = r.U32();
  h.height = r.U32();
  auto rest = r.Bytes(5);
  h.bitDepth = rest[0];
  h.colorType = rest[1];
  if (h.width == 0 || h.height == 0) Fail("empty image");
  // Dimensions are kept within int range for the casts to int in DecodePng, and the product is
  // taken in 64 bits so it cannot overflow before the kMaxPngPixels check.
  if (h.width > 0x7FFFFFFFu || h.height > 0x7FFFFFFFu || uint64_t{h.width} * h.height > kMaxPngPixels) {
    Fail("image too large");
  }
  // ChannelsOf runs before DepthAllowed, so an unknown colour type fails with its own message.
  h.channels = ChannelsOf(h.colorType);
  if (!DepthAllowed(h.colorType, h.bitDepth)) Fail("bit depth not allowed for colour type");
  if (rest[2] != 0) Fail("unknown compression method");
  if (rest[3] != 0) Fail("unknown filter method");
  if (rest[4] == 1) Fail("interlaced images are not supported");
  if (rest[4] != 0) Fail("unknown interlace method");
  return h;
}

std::vector<uint8_t> Inflate(const std::vector<uint8_t>& compressed, size_t expected) {
  // Sizing the output to the expected length up front means inflate can never write past it.
  std::vector<uint8_t> out(expected);
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) Fail("decompressor unavailable");
  zs.next_in = const_cast<Bytef*>(compressed.data());
  zs.avail_in = static_cast<uInt>(compressed.size());
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  const int rc = inflate(&zs, Z_FINISH);
  const size_t produced = out.size() - zs.avail_out;
  inflateEnd(&zs);
  // The stream did not end: a full buffer means data is left over beyond what the rows need,
  // otherwise the stream is broken or cut short.
  if (rc != Z_STREAM_END) Fail(produced == expected ? "too much image data" : "corrupt image data");
  if (produced != expected) Fail("too little image data");
  return out;
}

// Picks whichever of left (a), above (b) or upper-left (c) lies closest to a + b - c, preferring
// a, then b, on ties. Example: a = 10, b = 20, c = 15 give p = 15 and distances 5, 5, 0, so c.
uint8_t Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = p > a ? p - a : a - p;
  const int pb = p > b ? p - b : b - p;
  const int pc = p > c ? p - c : c - p;
  if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
  return static_cast<uint8_t>(pb <= pc ? b : c);
}

// Undoes the per-row filters in place; returns the raw rows, without their
// filter bytes.
std::vector<uint8_t> Unfilter(std::vector<uint8_t>& data, size_t rowBytes, size_t rows, size_t pixelBytes) {
  // Row y of the input starts at y * (rowBytes + 1): one filter byte, then rowBytes bytes.
  std::vector<uint8_t> out(rowBytes * rows);
  // The row above the first one counts as all zeros.
  std::vector<uint8_t> zero(rowBytes, 0);
  for (size_t y = 0; y < rows; ++y) {
    const uint8_t filter = data[y * (rowBytes + 1)];
    const uint8_t* in = &data[y * (rowBytes + 1) + 1];
    uint8_t* row = &out[y * rowBytes];
    const uint8_t* prior = y == 0 ? zero.data() : &out[(y - 1) * rowBytes];
    for (size_t x = 0; x < rowBytes; ++x) {
      // a and c lie one whole pixel back; below 8 bits per pixel that is the previous byte.
      const int a = x >= pixelBytes ? row[x - pixelBytes] : 0;
      const int b = prior[x];
      const int c = x >= pixelBytes ? prior[x - pixelBytes] : 0;
      int predictor = 0;
      switch (filter) {
        case 0: predictor = 0; break;
        case 1: predictor = a; break;
        case 2: predictor = b; break;
        // The sum is taken in int, so the average of 200 and 100 is 150, not a wrapped value.
        case 3: predictor = (a + b) / 2; break;
        case 4: predictor = Paeth(a, b, c); break;
        default: Fail("unknown row filter " + std::to_string(filter));
      }
      // The cast wraps the sum modulo 256, as the filters need.
      row[x] = static_cast<uint8_t>(in[x] + predictor);
    }
  }
  return out;
}

// Sample i of a row at the given bit depth (the high byte of 16-bit samples).
int Sample(const uint8_t* row, size_t i, int depth) {
  switch (depth) {
    case 16: return row[i * 2];  // high byte
    case 8: return row[i];
    default: {
      // Sub-byte samples are packed from the high bit down: at depth 2, sample 5 starts at bit 10,
      // in byte 1 with shift 8 - 2 - 2 = 4, and the mask keeps two bits.
      const size_t bit = i * static_cast<size_t>(depth);
      const int shift = 8 - depth - static_cast<int>(bit % 8);
      return (row[bit / 8] >> shift) & ((1 << depth) - 1);
    }
  }
}

// The full 16-bit value, for comparing against the tRNS key.
int Sample16(const uint8_t* row, size_t i) { return (row[i * 2] << 8) | row[i * 2 + 1]; }

}  // namespace

Image DecodePng(std::span<const uint8_t> file) {
  Reader r(file);
  auto signature = r.Bytes(kSignature.size());
  // The first eight bytes must equal kSignature.
  if (!std::equal(signature.begin(), signature.end(), kSignature.begin())) Fail("not a PNG file");

  Header h;
  bool haveHeader = false;
  bool haveEnd = false;
  std::vector<std::array<uint8_t, 4>> palette;
  std::vector<uint8_t> transparency;
  std::vector<uint8_t> compressed;
  // The loop ends only on IEND; a file that stops earlier fails in Reader as truncated.
  while (!haveEnd) {
    const uint32_t length = r.U32();
    if (length > 0x7FFFFFFFu) Fail("bad chunk length");
    // The length is widened to size_t before adding the four type bytes, so the sum cannot wrap.
    auto typeAndBody = r.Bytes(4 + size_t{length});
    const uint32_t crc = r.U32();
    // The CRC covers the type and body, which is why they are taken as one span.
    if (crc != crc32(0, typeAndBody.data(), static_cast<uInt>(typeAndBody.size()))) Fail("bad chunk checksum");
    const std::string_view type(reinterpret_cast<const char*>(typeAndBody.data()), 4);
    auto body = typeAndBody.subspan(4);
    // Any chunk before IHDR fails, so later code can rely on h.
    if (!haveHeader && type != "IHDR") Fail("missing IHDR");
    if (type == "IHDR") {
      if (haveHeader) Fail("second IHDR");
      h = ReadHeader(body);
      haveHeader = true;
    } else if (type == "PLTE") {
      if (body.size() % 3 != 0 || body.empty() || body.size() > 256 * 3) Fail("bad palette");
      // Each entry starts opaque; tRNS may lower its alpha after the loop.
      for (size_t i = 0; i < body.size(); i += 3) palette.push_back({body[i], body[i + 1], body[i + 2], 255});
    } else if (type == "tRNS") {
      // A later tRNS replaces an earlier one.
      transparency.assign(body.begin(), body.end());
    } else if (type == "IDAT") {
      // IDAT bodies are joined in file order into one zlib stream.
      compressed.insert(compressed.end(), body.begin(), body.end());
    } else if (type == "IEND") {
      haveEnd = true;
    } else if ((type[0] & 0x20) == 0) {
      Fail("unknown critical chunk");
    }
  }
  if (compressed.empty()) Fail("no image data");
  if (h.colorType == 3) {
    if (palette.empty()) Fail("missing palette");
    if (transparency.size() > palette.size()) Fail("bad transparency");
    // tRNS gives alpha for the first entries only; the rest stay opaque.
    for (size_t i = 0; i < transparency.size(); ++i) palette[i][3] = transparency[i];
  }

  const size_t bitsPerPixel = static_cast<size_t>(h.channels) * static_cast<size_t>(h.bitDepth);
  // Rows round up to whole bytes: width 5 at 2-bit grey is 10 bits, so 2 bytes.
  const size_t rowBytes = (size_t{h.width} * bitsPerPixel + 7) / 8;
  // The filters step back one whole pixel, or one byte when a pixel is smaller than a byte.
  const size_t pixelBytes = bitsPerPixel < 8 ? 1 : bitsPerPixel / 8;
  std::vector<uint8_t> filtered = Inflate(compressed, (rowBytes + 1) * h.height);
  const std::vector<uint8_t> raw = Unfilter(filtered, rowBytes, h.height, pixelBytes);

  Image image;
  image.width = static_cast<int>(h.width);
  image.height = static_cast<int>(h.height);
  image.rgba.resize(size_t{h.width} * h.height * 4);
  // A tRNS chunk on grey or RGB images names one colour as transparent,
  // compared at the file's own bit depth.
  const int maxSample = (1 << h.bitDepth) - 1;
  // Key sample i as a 16-bit big-endian value, or -1 when tRNS is too short; no sample equals -1,
  // so such pixels stay opaque.
  auto keyed = [&](size_t i) { return size_t{2} * i + 1 < transparency.size() ? (transparency[2 * i] << 8) | transparency[2 * i + 1] : -1; };
  for (size_t y = 0; y < h.height; ++y) {
    const uint8_t* row = &raw[y * rowBytes];
    for (size_t x = 0; x < h.width; ++x) {
      uint8_t* px = &image.rgba[(y * h.width + x) * 4];
      const size_t s = x * static_cast<size_t>(h.channels);
      auto at8 = [&](size_t i) {
        const int v = Sample(row, i, h.bitDepth);
        // Depths below 8 stretch to 0..255: a 2-bit value 2 becomes 2 * 255 / 3 = 170; 16-bit
        // samples keep their high byte.
        return static_cast<uint8_t>(h.bitDepth >= 8 ? v : v * 255 / maxSample);
      };
      // The key is compared at the file's own depth: the full 16 bits, or the unscaled sample.
      auto raw16 = [&](size_t i) { return h.bitDepth == 16 ? Sample16(row, i) : Sample(row, i, h.bitDepth); };
      switch (h.colorType) {
        case 0:
          px[0] = px[1] = px[2] = at8(s);
          px[3] = raw16(s) == keyed(0) ? 0 : 255;
          break;
        case 2:
          px[0] = at8(s);
          px[1] = at8(s + 1);
          px[2] = at8(s + 2);
          // An RGB pixel is transparent only when all three samples match the key.
          px[3] = raw16(s) == keyed(0) && raw16(s + 1) == keyed(1) && raw16(s + 2) == keyed(2) ? 0 : 255;
          break;
        case 3: {
          const size_t index = static_cast<size_t>(Sample(row, s, h.bitDepth));
          // An index past the palette's end fails rather than reading beyond it.
          if (index >= palette.size()) Fail("palette index out of range");
          std::memcpy(px, palette[index].data(), 4);
          break;
        }
        case 4:
          px[0] = px[1] = px[2] = at8(s);
          px[3] = at8(s + 1);
          break;
        case 6:
          px[0] = at8(s);
          px[1] = at8(s + 1);
          px[2] = at8(s + 2);
          px[3] = at8(s + 3);
          break;
      }
    }
  }
  return image;
}

}  // namespace kwz::widgets
