#include "certs/x509/name_record.h"

#include "certs/x509/relative_distinguished_name.h"

namespace kwz::x509 {

namespace {

constexpr std::uint8_t kBmpString = 0x1E;

// The attribute type (OID content octets) of each field.
struct FieldByType {
  Bytes type;
  std::string TElNameRecord::*field;
};

const FieldByType kFields[] = {
    {{0x55, 0x04, 0x06}, &TElNameRecord::countryName},
    {{0x55, 0x04, 0x08}, &TElNameRecord::stateOrProvinceName},
    {{0x55, 0x04, 0x07}, &TElNameRecord::localityName},
    {{0x55, 0x04, 0x0A}, &TElNameRecord::organizationName},
    {{0x55, 0x04, 0x0B}, &TElNameRecord::organizationalUnitName},
    {{0x55, 0x04, 0x03}, &TElNameRecord::commonName},
    {{0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x01}, &TElNameRecord::emailAddress},
};

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string BmpStringToUtf8(const std::uint8_t* octets, std::size_t count) {
  std::string out;
  const std::size_t units = count / 2;
  for (std::size_t i = 0; i < units; ++i) {
    const char32_t unit = static_cast<char32_t>(octets[2 * i] << 8 | octets[2 * i + 1]);
    if (unit >= 0xDC00 && unit <= 0xDFFF) break;  // a low surrogate on its own
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (i + 1 == units) {  // a high surrogate as the last unit
        AppendUtf8(out, unit);
        break;
      }
      const char32_t low = static_cast<char32_t>(octets[2 * i + 2] << 8 | octets[2 * i + 3]);
      if (low < 0xDC00 || low > 0xDFFF) break;
      AppendUtf8(out, 0x10000 + (unit - 0xD800) * 0x400 + (low - 0xDC00));
      ++i;
      continue;
    }
    AppendUtf8(out, unit);
  }
  return out;
}

void FillNameRecord(const TElRelativeDistinguishedName& name, TElNameRecord& record) {
  for (int i = 0; i < name.Count(); ++i) {
    for (const FieldByType& entry : kFields) {
      if (name.Types(i) != entry.type) continue;
      const Bytes& value = name.Values(i);
      record.*entry.field = name.Tags(i) == kBmpString ? BmpStringToUtf8(value.data(), value.size())
                                                       : std::string(value.begin(), value.end());
      break;
    }
  }
}

}  // namespace kwz::x509
