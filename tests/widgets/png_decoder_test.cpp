// The PNG reader: every colour type and depth the program may meet, and
// malformed files that must fail with a named fault, never crash.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "widgets/png_decoder.h"

namespace kwz::widgets {
namespace {

using Bytes = std::vector<uint8_t>;

void PutU32(Bytes& out, uint32_t v) {
  // Most significant byte first, as PNG stores its integers.
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void PutChunk(Bytes& out, const std::string& type, const Bytes& body) {
  PutU32(out, static_cast<uint32_t>(body.size()));
  Bytes typed(type.begin(), type.end());
  typed.insert(typed.end(), body.begin(), body.end());
  out.insert(out.end(), typed.begin(), typed.end());
  // The CRC covers type plus body, not the length.
  PutU32(out, static_cast<uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
}

// Produces a zlib stream, the form an IDAT chunk holds.
Bytes Compress(const Bytes& raw) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  Bytes out(size);
  compress(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
  out.resize(size);
  return out;
}

// A PNG file from its header fields and its filtered rows (filter byte first).
struct PngLayout {
  // The defaults describe a 1×1, 8-bit RGBA (colour type 6), non-interlaced image.
  uint32_t width = 1, height = 1;
  uint8_t depth = 8, colorType = 6, interlace = 0;
  Bytes rows{};
  Bytes palette{}, trns{};
};

// Chunks are written in a fixed order: IHDR, optional PLTE and tRNS, a tEXt, one IDAT and IEND.
// The compression and filter method bytes are always 0.
Bytes Build(const PngLayout& s) {
  Bytes out{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  Bytes ihdr;
  PutU32(ihdr, s.width);
  PutU32(ihdr, s.height);
  ihdr.insert(ihdr.end(), {s.depth, s.colorType, 0, 0, s.interlace});
  PutChunk(out, "IHDR", ihdr);
  if (!s.palette.empty()) PutChunk(out, "PLTE", s.palette);
  if (!s.trns.empty()) PutChunk(out, "tRNS", s.trns);
  PutChunk(out, "tEXt", Bytes{'k', 0, 'v'});  // ancillary chunks are skipped
  PutChunk(out, "IDAT", Compress(s.rows));
  PutChunk(out, "IEND", {});
  return out;
}

// Output is always four bytes per pixel. 16-bit samples keep their high byte (0x1234 gives 0x12),
// 1-bit grey 0b101 gives white, black, white, and 4-bit 0xF and 0x5 scale to 255 and 85. A grey or
// RGB value equal to the tRNS key gets alpha 0, and all other pixels are opaque.
TEST(PngDecoder, ColourTypesAndDepths) {
  const struct {
    const char* name;
    PngLayout layout;
    Bytes rgba;
  } cases[] = {
      {"RGBA 8", {2, 1, 8, 6, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8}}, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"RGB 8", {1, 1, 8, 2, 0, {0, 10, 20, 30}}, {10, 20, 30, 255}},
      {"grey 8", {1, 1, 8, 0, 0, {0, 77}}, {77, 77, 77, 255}},
      {"grey+alpha 8", {1, 1, 8, 4, 0, {0, 77, 128}}, {77, 77, 77, 128}},
      {"grey 1", {3, 1, 1, 0, 0, {0, 0b10100000}}, {255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255}},
      {"grey 4", {2, 1, 4, 0, 0, {0, 0xF5}}, {255, 255, 255, 255, 85, 85, 85, 255}},
      {"RGBA 16", {1, 1, 16, 6, 0, {0, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xFF, 0xFF}}, {0x12, 0x56, 0x9A, 0xFF}},
      {"palette 2 with tRNS",
       {2, 1, 2, 3, 0, {0, 0b01000000}, {1, 2, 3, 4, 5, 6}, {0}},
       {4, 5, 6, 255, 1, 2, 3, 0}},
      {"grey 8 colour key", {2, 1, 8, 0, 0, {0, 9, 10}, {}, {0, 9}}, {9, 9, 9, 0, 10, 10, 10, 255}},
      {"RGB 8 colour key", {1, 1, 8, 2, 0, {0, 1, 2, 3}, {}, {0, 1, 0, 2, 0, 3}}, {1, 2, 3, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Image image = DecodePng(Build(c.layout));
    EXPECT_EQ(image.width, static_cast<int>(c.layout.width));
    EXPECT_EQ(image.height, static_cast<int>(c.layout.height));
    EXPECT_EQ(image.rgba, c.rgba);
  }
}

// Indices 0, 4, 8 and 12 are the red byte of each of the four pixels, which for grey equals the
// decoded value.
TEST(PngDecoder, RowFilters) {
  // Two rows of two grey pixels; the second row's filter uses the first.
  // Raw rows: [10 20] [30 50].
  const struct {
    const char* name;
    Bytes rows{};
  } cases[] = {
      {"none", {0, 10, 20, 0, 30, 50}},
      {"sub", {1, 10, 10, 1, 30, 20}},
      {"up", {2, 10, 20, 2, 20, 30}},
      {"average", {3, 10, 15, 3, 25, 25}},    // 30 - 10/2, 50 - (30+20)/2
      {"paeth", {4, 10, 10, 4, 20, 20}},      // row 1: predictors 10 (up), 30 (left)
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PngLayout layout{2, 2, 8, 0, 0, c.rows};
    const Image image = DecodePng(Build(layout));
    ASSERT_EQ(image.rgba.size(), 16u);
    EXPECT_EQ(image.rgba[0], 10);
    EXPECT_EQ(image.rgba[4], 20);
    EXPECT_EQ(image.rgba[8], 30);
    EXPECT_EQ(image.rgba[12], 50);
  }
}

// The offsets follow the layout: 8 signature bytes, IHDR length at 8 (flipping its top bit makes
// it huge), 13 header bytes at 16–28, CRC at 29. The first 20 bytes stop inside the header, and
// the last 12 bytes are the whole empty IEND chunk.
TEST(PngDecoder, MalformedFilesFailWithAReason) {
  const PngLayout good{2, 1, 8, 6, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8}};
  const Bytes file = Build(good);
  auto with = [](PngLayout s, auto change) {
    change(s);
    return Build(s);
  };
  auto corrupted = [&](size_t at, uint8_t value) {
    Bytes b = file;
    b[at] ^= value;
    return b;
  };
  const struct {
    const char* name;
    Bytes bytes;
    const char* reason;
  } cases[] = {
      {"empty", {}, "truncated"},
      {"not PNG", Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0}, "not a PNG"},
      {"cut in the header", Bytes(file.begin(), file.begin() + 20), "truncated"},
      {"cut before IEND", Bytes(file.begin(), file.end() - 12), "truncated"},
      {"bad checksum", corrupted(29, 0xFF), "checksum"},
      {"huge chunk length", corrupted(8, 0x80), "chunk length"},
      {"zero width", with(good, [](PngLayout& s) { s.width = 0; }), "empty image"},
      {"too large", with(good, [](PngLayout& s) { s.width = 1u << 20; s.height = 1u << 20; }), "too large"},
      {"bad depth", with(good, [](PngLayout& s) { s.depth = 4; }), "bit depth"},
      {"bad colour type", with(good, [](PngLayout& s) { s.colorType = 5; }), "colour type"},
      {"interlaced", with(good, [](PngLayout& s) { s.interlace = 1; }), "interlaced"},
      {"too little data", with(good, [](PngLayout& s) { s.rows.pop_back(); }), "too little"},
      {"too much data", with(good, [](PngLayout& s) { s.rows.push_back(0); }), "too much"},
      {"bad filter", with(good, [](PngLayout& s) { s.rows[0] = 5; }), "row filter"},
      {"palette missing", with(good, [](PngLayout& s) { s.colorType = 3; s.rows = {0, 0, 0}; }), "missing palette"},
      {"palette index out of range",
       with(good, [](PngLayout& s) { s.colorType = 3; s.rows = {0, 0, 1}; s.palette = {1, 2, 3}; }), "out of range"},
      {"bad palette length", with(good, [](PngLayout& s) { s.colorType = 3; s.rows = {0, 0, 0}; s.palette = {1, 2}; }),
       "bad palette"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      DecodePng(c.bytes);
      ADD_FAILURE() << "decoded";
    } catch (const EInvalidPicture& e) {
      // Only a substring of the message is required, so the wording around it may vary.
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
  }
}

// The header bytes are followed by deflate data that cannot inflate. The chunk is built by hand
// because Compress would only ever produce valid data.
TEST(PngDecoder, CorruptDeflateData) {
  PngLayout layout{2, 1, 8, 6, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8}};
  Bytes file{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  Bytes ihdr;
  PutU32(ihdr, 2);
  PutU32(ihdr, 1);
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
  PutChunk(file, "IHDR", ihdr);
  PutChunk(file, "IDAT", Bytes{0x78, 0x9C, 0xFF, 0xFF, 0xFF});
  PutChunk(file, "IEND", {});
  EXPECT_THROW(DecodePng(file), EInvalidPicture);
}

TEST(PngDecoder, EveryTruncationOfAFileFails) {
  PngLayout layout{3, 2, 8, 2, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}};
  const Bytes file = Build(layout);
  // Every prefix is tried, including those that end exactly at a chunk boundary before IEND, so a
  // file without its end must still fail. A 3×2 RGB image gives 20 filtered bytes.
  for (size_t n = 0; n < file.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_THROW(DecodePng(Bytes(file.begin(), file.begin() + static_cast<ptrdiff_t>(n))), EInvalidPicture);
  }
}

// The program's own pictures decode to the sizes it lays out.
TEST(PngDecoder, ProgramPictures) {
  const char* source = std::getenv("KWZ_SOURCE_DIR");
  // The test runner must set KWZ_SOURCE_DIR; without it the test stops here.
  ASSERT_NE(source, nullptr);
  const struct {
    const char* file;
    int width, height;
  } cases[] = {
      {"app/art/tab_logo.png", 22, 22},
      {"app/art/tab_sign.png", 22, 22},
      {"app/art/tab_verify.png", 22, 22},
      {"app/art/tab_setup.png", 22, 22},
      {"app/art/exit.png", 22, 22},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::ifstream in(std::string(source) + "/" + c.file, std::ios::binary);
    ASSERT_TRUE(in);
    // The extra parentheses keep this from being parsed as a function declaration.
    const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const Image image = DecodePng(bytes);
    EXPECT_EQ(image.width, c.width);
    EXPECT_EQ(image.height, c.height);
  }
}

}  // namespace
}  // namespace kwz::widgets
