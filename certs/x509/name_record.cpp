/*
 * Turns a name's attribute list into the seven TElNameRecord texts, converting BMPString values
 * from UTF-16 to UTF-8 along the way. FillNameRecord looks up each attribute type with FieldOf. It
 * then either copies the value octets or passes them to BmpStringToUtf8, which writes code points
 * through AppendUtf8.
 */
#include "certs/x509/name_record.h"

#include <string_view>

#include "certs/x509/relative_distinguished_name.h"

namespace kwz::x509 {

namespace {

constexpr std::uint8_t kBmpString = 0x1E;

// The field of an attribute type (OID content octets), or null for a type
// the record does not show.
std::string* FieldOf(TElNameRecord& record, const std::string& type) {
  static constexpr std::string_view kEmailAddress("\x2A\x86\x48\x86\xF7\x0D\x01\x09\x01", 9);
  // Three-octet types starting 55 04 are matched on their last octet. An unlisted one gives null
  // without trying the email constant, which is compared whole, length included.
  if (type.size() == 3 && type[0] == '\x55' && type[1] == '\x04') {  // 2.5.4.x
    switch (type[2]) {
      case 0x06: return &record.countryName;
      case 0x08: return &record.stateOrProvinceName;
      case 0x07: return &record.localityName;
      case 0x0A: return &record.organizationName;
      case 0x0B: return &record.organizationalUnitName;
      case 0x03: return &record.commonName;
    }
    return nullptr;
  }
  return type == kEmailAddress ? &record.emailAddress : nullptr;
}

// Encodes by range: one octet below 0x80, otherwise two, three or four; for example 0xE9 becomes
// C3 A9.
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
      // Checking for the last unit first keeps the read of the next two octets inside count.
      if (i + 1 == units) {  // a high surrogate as the last unit
        AppendUtf8(out, unit);
        break;
      }
      const char32_t low = static_cast<char32_t>(octets[2 * i + 2] << 8 | octets[2 * i + 3]);
      if (low < 0xDC00 || low > 0xDFFF) break;
      // A high and low pair combine into one code point. D83D followed by DE00 gives 0x10000 +
      // 0x3D * 0x400 + 0x200 = 0x1F600, written as four octets, and i then steps over the low
      // unit.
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
    std::string* field = FieldOf(record, name.Types(i));
    if (field == nullptr) continue;
    const std::string& value = name.Values(i);
    if (name.Tags(i) == kBmpString) {
      *field = BmpStringToUtf8(reinterpret_cast<const std::uint8_t*>(value.data()), value.size());
    } else {
      *field = value;
    }
  }
}

}  // namespace kwz::x509
