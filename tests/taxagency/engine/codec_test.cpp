// SHA-256 and the Base64 codec against published vectors and the system's
// own Base64 functions.

#include <windows.h>
#include <wincrypt.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "taxagency/format/base64.h"
#include "taxagency/format/sha256.h"
#include "taxagency/format/status.h"

namespace kwz::taxagency {
namespace {

// Each byte becomes two lowercase hex digits; the buffer of 3 leaves room for snprintf's
// terminator, so byte 0x0a appends "0a" and a full digest yields 64 characters.
std::string Hex(const Sha256Digest& digest) {
  std::string hex;
  for (uint8_t b : digest) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", b);
    hex += pair;
  }
  return hex;
}

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// With 131 odd, i * 131 alone repeats every 256 bytes; adding i >> 9 shifts the sequence every 512
// bytes. For example, i = 1 gives 131, and i = 512 gives (67072 + 1) mod 256 = 1.
std::vector<uint8_t> Pattern(size_t size) {
  std::vector<uint8_t> data(size);
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(i * 131 + (i >> 9));
  return data;
}

TEST(Sha256, MatchesPublishedVectorsInEveryImplementationAndPiecing) {
  struct Case {
    const char* name;
    std::vector<uint8_t> message;
    const char* digest;
  };
  const Case cases[] = {
      {"empty", {}, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", Bytes("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"448 bits", Bytes("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"million a", std::vector<uint8_t>(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  std::vector<std::pair<const char*, Sha256::CompressFunction>> implementations = {{"portable", Sha256::Portable()}};
  // The hardware variant is tested only where Sha256::ShaNi() yields a usable function; otherwise
  // only the portable one runs.
  if (Sha256::ShaNi()) implementations.emplace_back("sha-ni", Sha256::ShaNi());
  for (const auto& [implementation, compress] : implementations) {
    for (const Case& c : cases) {
      // 63 and 64 sit at the 64-byte block boundary. size() + 1 delivers the whole message in one
      // Update. For the empty message the loop below never runs, so only Final is exercised.
      for (size_t piece : {size_t{1}, size_t{63}, size_t{64}, size_t{1000}, c.message.size() + 1}) {
        SCOPED_TRACE(std::string(implementation) + " / " + c.name + " / pieces of " + std::to_string(piece));
        Sha256 sha(compress);
        for (size_t at = 0; at < c.message.size(); at += piece) {
          // The last piece is clipped: "abc" in pieces of 63 becomes a single Update of 3 bytes.
          sha.Update({c.message.data() + at, std::min(piece, c.message.size() - at)});
        }
        EXPECT_EQ(Hex(sha.Final()), c.digest);
      }
    }
  }
}

// The system's Base64 without line breaks, cut into lines of 64 characters.
// (Wine's CryptBinaryToString breaks lines elsewhere, so only its unbroken
// form serves as a reference.)
std::string SystemBase64(const std::vector<uint8_t>& data) {
  // Empty data maps to empty text without calling the system at all.
  if (data.empty()) return "";
  const DWORD flags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
  DWORD size = 0;
  // The first call, with no buffer, only reports the size that the second call needs.
  CryptBinaryToStringA(data.data(), static_cast<DWORD>(data.size()), flags, nullptr, &size);
  std::string flat(size, '\0');
  CryptBinaryToStringA(data.data(), static_cast<DWORD>(data.size()), flags, flat.data(), &size);
  // The reported size may count a terminating NUL, so the text is cut at the first NUL if there is
  // one.
  flat.resize(flat.find('\0') == std::string::npos ? flat.size() : flat.find('\0'));
  std::string text;
  // Every line, including a short last one, ends in CRLF. For example, 48 bytes give 64 characters
  // (one line), and 49 bytes give 68 characters (lines of 64 and 4).
  for (size_t at = 0; at < flat.size(); at += 64) text += flat.substr(at, 64) + "\r\n";
  return text;
}

std::vector<uint8_t> Decode(const std::string& text, size_t piece) {
  Base64Decoder decoder;
  // Each Decode call gets 3 spare bytes of room. For 100 characters in pieces of 47, that adds 3 *
  // (2 + 1) = 9 bytes.
  std::vector<uint8_t> out(Base64Decoder::MaxDecodedSize(text.size()) + 3 * (text.size() / piece + 1));
  size_t written = 0;
  for (size_t at = 0; at < text.size(); at += piece) {
    written += decoder.Decode({text.data() + at, std::min(piece, text.size() - at)}, out.data() + written);
  }
  // Finish writes out whatever is still held from an unfinished group of characters.
  written += decoder.Finish(out.data() + written);
  out.resize(written);
  return out;
}

TEST(Base64, EncodesLinesOf64WithCrLfLikeTheSystemAndDecodesBack) {
  // 47, 48 and 49 bytes fall around one full 64-character line, and 96 bytes make exactly two
  // lines.
  for (size_t size : {0, 1, 2, 3, 47, 48, 49, 96, 1000, 70001}) {
    const std::vector<uint8_t> data = Pattern(size);
    for (size_t piece : {size_t{1}, size_t{47}, size_t{4096}}) {
      SCOPED_TRACE("size " + std::to_string(size) + ", pieces of " + std::to_string(piece));
      Base64LineEncoder encoder;
      std::string text;
      for (size_t at = 0; at < size; at += piece) encoder.Encode({data.data() + at, std::min(piece, size - at)}, text);
      encoder.Finish(text);
      EXPECT_EQ(text, SystemBase64(data));
      // EncodedLength must predict the exact length, CRLFs included.
      EXPECT_EQ(text.size(), Base64LineEncoder::EncodedLength(size));
      EXPECT_EQ(Decode(text, piece), data);
    }
  }
}

TEST(Base64, DecoderAcceptsTheLayoutsOthersWrite) {
  struct Case {
    const char* name;
    std::string text;
    std::string decoded;
  };
  const Case cases[] = {
      {"one line", "SG9sYSBtdW5kbw==", "Hola mundo"},
      {"LF breaks", "SG9s\nYSBt\ndW5k\nbw==\n", "Hola mundo"},
      {"breaks inside a group", "SG\r\n9sYS\r\nBtdW5kbw=\r\n=", "Hola mundo"},
      {"spaces and tabs", " SG9s YSBt\tdW5k bw== ", "Hola mundo"},
      {"no padding", "SG9sYSBtdW5kbw", "Hola mundo"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    for (size_t piece : {size_t{1}, size_t{3}, size_t{100}}) {
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
      EXPECT_EQ(Decode(c.text, piece), Bytes(c.decoded));
    }
  }
}

TEST(Base64, DecoderRejectsWhatIsNotBase64) {
  // Cases include a character outside the alphabet, data after padding, a five-character text
  // whose last character cannot form a byte, excess padding, half padding, and a PEM-style header
  // line.
  for (const char* text : {"SG9s*YSBt", "SG9sYQ==SG9s", "SG9sY", "S===", "SG9sYQ=", "-----BEGIN CMS-----"}) {
    SCOPED_TRACE(text);
    try {
      Decode(text, 100);
      ADD_FAILURE() << "accepted";
    } catch (const EngineError& e) {
      // Any rejection must surface as kNotSignedDocument, not as another status.
      EXPECT_EQ(e.status(), Status::kNotSignedDocument);
    }
  }
}

}  // namespace
}  // namespace kwz::taxagency
