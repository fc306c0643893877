#pragma once
// Helpers of the DER reader's tests: octets from hex text, and a one-line
// description of a loaded tree to compare against.

#include <cstdio>
#include <string>
#include <string_view>

#include "certs/asn1/bytes.h"
#include "certs/asn1/constrained_tag.h"
#include "certs/asn1/simple_tag.h"

namespace kwz::asn1::testing {

// "30 06 02 01" -> {0x30, 0x06, 0x02, 0x01}; spaces are ignored.
inline Bytes Hex(std::string_view text) {
  Bytes out;
  int high = -1;
  for (char c : text) {
    int v;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else continue;
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<std::uint8_t>(high * 16 + v));
      high = -1;
    }
  }
  return out;
}

inline std::string ToHex(ByteView octets) {
  std::string out;
  char two[3];
  for (std::uint8_t o : octets) {
    std::snprintf(two, sizeof two, "%02X", o);
    out += two;
  }
  return out;
}

// Every node below root, depth first, separated by "; ":
//   <StartOffset>:<Level> <Identifier>[#<LongTagNumber>] c hl=<HeaderLength> el=<ElementLength>[ inf]
//   <StartOffset>:<Level> <Identifier>[#<LongTagNumber>] p el=<ElementLength> =<content>
inline void Describe(const TElASN1ConstrainedTag& node, std::string& out) {
  for (int i = 0; i < node.ChildCount(); ++i) {
    const TElASN1CustomTag& child = *node.ChildAt(i);
    if (!out.empty()) out += "; ";
    // Appended piece by piece: chains of std::string + trip a false
    // -Wrestrict of GCC 12 at -O3.
    out += std::to_string(child.StartOffset);
    out += ':';
    out += std::to_string(child.Level);
    out += ' ';
    out += ToHex(ByteView(&child.Identifier, 1));
    if (!child.LongTagNumber.empty()) {
      out += '#';
      out += ToHex(child.LongTagNumber);
    }
    if (child.IsConstructedNode()) {
      out += " c hl=";
      out += std::to_string(child.HeaderLength);
      out += " el=";
      out += std::to_string(child.ElementLength);
      if (child.IndefiniteLength) out += " inf";
      Describe(static_cast<const TElASN1ConstrainedTag&>(child), out);
    } else {
      out += " p el=";
      out += std::to_string(child.ElementLength);
      out += " =";
      out += ToHex(static_cast<const TElASN1SimpleTag&>(child).GetContent());
    }
  }
}

inline std::string Describe(const TElASN1ConstrainedTag& root) {
  std::string out;
  Describe(root, out);
  return out;
}

// A top-level SEQUENCE with `nested` SEQUENCE levels inside it, the
// innermost empty.
inline Bytes NestedSequences(int nested) {
  Bytes element{0x30, 0x00};
  for (int i = 0; i < nested; ++i) {
    Bytes outer{0x30};
    const std::size_t n = element.size();
    if (n < 0x80) {
      outer.push_back(static_cast<std::uint8_t>(n));
    } else if (n < 0x100) {
      outer.insert(outer.end(), {0x81, static_cast<std::uint8_t>(n)});
    } else {
      outer.insert(outer.end(), {0x82, static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)});
    }
    outer.insert(outer.end(), element.begin(), element.end());
    element = std::move(outer);
  }
  return element;
}

}  // namespace kwz::asn1::testing
