/*
 * JsonWriter appends to text_ as each call is made. BeforeValue uses the hasElement_ stack and the
 * afterKey_ flag to decide where commas go, and Quote escapes the text and replaces invalid UTF-8.
 * Opening and closing calls must be balanced by the caller, because Close does not check them.
 */
#include "tools/kwz-cli/json_writer.h"

#include <cstdint>

namespace kwz::cli {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// The length of the well-formed UTF-8 sequence at text[i], 0 when there is
// none (a stray continuation byte, a cut sequence, an overlong form, a
// surrogate, a code point past U+10FFFF).
size_t Utf8SequenceLength(std::string_view text, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  const uint8_t lead = byte(i);
  size_t length;
  // Narrowing the second byte excludes overlong forms (E0 needs A0 to BF, F0 needs 90 to BF),
  // surrogates (ED needs 80 to 9F) and values past U+10FFFF (F4 needs 80 to 8F).
  uint8_t low = 0x80, high = 0xBF;  // range of the second byte
  // Leads C0 and C1 are excluded because they could only encode overlong forms.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // The bounds are checked before any later byte is read, so a sequence cut off at the end returns
  // 0.
  if (i + length > text.size() || byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (size_t k = 2; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  }
  return length;
}

}  // namespace

// A value right after a key takes no comma; inside a container, each element after the first is
// preceded by one, as in {"a":"x","b":true}.
void JsonWriter::BeforeValue() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (!hasElement_.empty()) {
    if (hasElement_.back()) text_ += ',';
    hasElement_.back() = true;
  }
}

void JsonWriter::Open(char bracket) {
  BeforeValue();
  text_ += bracket;
  hasElement_.push_back(false);
}

void JsonWriter::Close(char bracket) {
  text_ += bracket;
  hasElement_.pop_back();
}

void JsonWriter::Key(std::string_view name) {
  BeforeValue();
  Quote(name);
  text_ += ':';
  afterKey_ = true;
}

void JsonWriter::String(std::string_view utf8) {
  BeforeValue();
  Quote(utf8);
}

void JsonWriter::Bool(bool value) {
  BeforeValue();
  text_ += value ? "true" : "false";
}

void JsonWriter::Quote(std::string_view utf8) {
  text_ += '"';
  for (size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<uint8_t>(utf8[i]);
    if (c >= 0x80) {
      const size_t length = Utf8SequenceLength(utf8, i);
      if (length == 0) {
        // Skipping a single byte lets the next byte be tried as a fresh start, so a lone "\xC3" at
        // the end becomes a single U+FFFD.
        text_ += "\xEF\xBF\xBD";  // U+FFFD
        ++i;
      } else {
        text_.append(utf8.substr(i, length));
        i += length;
      }
      continue;
    }
    ++i;
    switch (c) {
      case '"': text_ += "\\\""; break;
      case '\\': text_ += "\\\\"; break;
      case '\n': text_ += "\\n"; break;
      case '\r': text_ += "\\r"; break;
      case '\t': text_ += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          text_ += "\\u00";
          text_ += kHex[c >> 4];
          text_ += kHex[c & 0xF];
        } else {
          text_ += static_cast<char>(c);
        }
    }
  }
  text_ += '"';
}

}  // namespace kwz::cli
