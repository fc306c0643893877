/*
 * Loads the PEM bundle once into DER certificates through a small base64 decoder. It also gives
 * the benchmarks WalkDer, a bare tag-and-length pass that serves as the floor, and
 * CountPerCertificate, which turns iterations into time per certificate.
 */
#include "bench/common/ca_bundle.h"

#include <algorithm>
#include <fstream>
#include <string>

namespace kwz::bench {
namespace {

// Base64 text between BEGIN/END CERTIFICATE lines to DER.
asn1::Bytes DecodeBase64(const std::string& text) {
  asn1::Bytes out;
  unsigned bits = 0;
  int count = 0;
  for (char c : text) {
    int v;
    if (c >= 'A' && c <= 'Z') v = c - 'A';
    else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
    else if (c >= '0' && c <= '9') v = c - '0' + 52;
    else if (c == '+') v = 62;
    else if (c == '/') v = 63;
    else continue;
    // Each character adds 6 bits, and a byte leaves once 8 are pending, so four characters give
    // three bytes, with count running 6, 4, 2, 0; padding and line ends are skipped by the
    // continue above.
    bits = (bits << 6) | static_cast<unsigned>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<std::uint8_t>(bits >> count));
    }
  }
  return out;
}

}  // namespace

const std::vector<asn1::Bytes>& CaCertificates() {
  // Built on the first call only; a missing file yields an empty list.
  static const std::vector<asn1::Bytes> certificates = [] {
    std::vector<asn1::Bytes> all;
    std::ifstream in(kCaBundle);
    std::string line, body;
    bool inside = false;
    while (std::getline(in, line)) {
      if (line.rfind("-----BEGIN CERTIFICATE-----", 0) == 0) {
        inside = true;
        body.clear();
      } else if (line.rfind("-----END CERTIFICATE-----", 0) == 0) {
        inside = false;
        all.push_back(DecodeBase64(body));
      } else if (inside) {
        body += line;
      }
    }
    return all;
  }();
  return certificates;
}

std::size_t WalkDer(const std::uint8_t* p, const std::uint8_t* end) {
  std::size_t elements = 0;
  while (p < end) {
    const std::uint8_t identifier = *p++;
    // When all five low tag bits are set, the tag number continues in further bytes whose top bit
    // marks that more follow.
    if ((identifier & 0x1F) == 0x1F) {
      while (p < end && (*p++ & 0x80)) {
      }
    }
    if (p >= end) break;
    std::uint64_t length = *p++;
    // Long form: the low seven bits count the big-endian length bytes, so 0x82 0x01 0x00 gives
    // 256.
    if (length & 0x80) {
      int k = static_cast<int>(length & 0x7F);
      length = 0;
      while (k-- > 0 && p < end) length = (length << 8) | *p++;
    }
    ++elements;
    // A constructed element (bit 0x20) is entered by leaving p at its first child; primitive
    // contents are skipped, clamped to end.
    if (!(identifier & 0x20)) p += std::min<std::uint64_t>(length, static_cast<std::uint64_t>(end - p));
  }
  return elements;
}

void CountPerCertificate(benchmark::State& state) {
  const auto certificates = static_cast<double>(CaCertificates().size());
  // kIsRate with kInvert reports seconds per certificate: 100 iterations over 150 certificates in
  // 3 s give 15,000 per 3 s, so 200 µs each.
  state.counters["per_cert"] = benchmark::Counter(static_cast<double>(state.iterations()) * certificates,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["certs"] = certificates;
}

}  // namespace kwz::bench
