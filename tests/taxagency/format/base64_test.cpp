// The Base64 decoder's two ways (32 characters at a time with the
// processor's vector instructions, and one group at a time) give the same
// bytes and refuse the same texts, whatever the lines and the damage.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "taxagency/format/base64.h"
#include "taxagency/format/status.h"

namespace kwz::taxagency {
namespace {

// The bytes `text` decodes to, in pieces of `piece` characters; "refused"
// when the decoder refuses it.
std::string Decoded(const std::string& text, bool vectors, size_t piece) {
  Base64Decoder decoder(vectors);
  std::string out;
  try {
    for (size_t at = 0; at < text.size(); at += piece) {
      const std::string part = text.substr(at, piece);
      std::vector<uint8_t> bytes(Base64Decoder::MaxDecodedSize(part.size()));
      out.append(reinterpret_cast<const char*>(bytes.data()), decoder.Decode(part, bytes.data()));
    }
    uint8_t tail[3];
    out.append(reinterpret_cast<const char*>(tail), decoder.Finish(tail));
  } catch (const EngineError& e) {
    EXPECT_EQ(e.status(), Status::kNotSignedDocument);
    return "refused";
  }
  return out;
}

std::string Encoded(const std::string& bytes, size_t lineLength, const std::string& lineEnd) {
  Base64LineEncoder encoder;
  std::string lines;
  encoder.Encode({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, lines);
  encoder.Finish(lines);
  std::string plain;
  for (char c : lines) {
    if (c != '\r' && c != '\n') plain += c;
  }
  std::string text;
  for (size_t at = 0; at < plain.size(); at += lineLength) text += plain.substr(at, lineLength) + lineEnd;
  return text;
}

TEST(Base64Test, VectorsAndGroupsAgreeOnCleanAndDamagedTexts) {
  std::mt19937 random(20261213);
  int compared = 0, refused = 0;
  for (int round = 0; round < 400; ++round) {
    std::string bytes(random() % 3000, '\0');
    for (char& b : bytes) b = static_cast<char>(random());
    const size_t lineLengths[] = {64, 76, 1000000};
    const std::string lineEnds[] = {"\r\n", "\n", " "};
    std::string text = Encoded(bytes, lineLengths[round % 3], lineEnds[round / 3 % 3]);
    const size_t piece = round % 5 == 0 ? 7 : text.size() + 1;
    if (round % 2 == 1 && !text.empty()) {
      // One character anywhere becomes anything: another letter, padding,
      // a control character, a byte above 127.
      text[random() % text.size()] = static_cast<char>(random());
    }
    const std::string vectors = Decoded(text, true, piece);
    const std::string groups = Decoded(text, false, piece);
    ASSERT_EQ(vectors, groups) << "round " << round;
    if (round % 2 == 0) {
      ASSERT_EQ(vectors, bytes) << "round " << round;
    }
    ++compared;
    refused += vectors == "refused";
  }
  EXPECT_EQ(compared, 400);
  EXPECT_GT(refused, 50) << "the damage must reach the decoder";
}

}  // namespace
}  // namespace kwz::taxagency
