#pragma once
// The certificates of the system's CA bundle, as DER, and the floor that
// loading them is measured against.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "certs/asn1/bytes.h"

namespace kwz::bench {

inline constexpr const char* kCaBundle = "/etc/ssl/certs/ca-certificates.crt";

// Read once; empty when the bundle is missing.
const std::vector<asn1::Bytes>& CaCertificates();

// Tags and lengths only, stepping into constructed elements and over
// primitive contents, allocating nothing. Returns the number of elements.
std::size_t WalkDer(const std::uint8_t* p, const std::uint8_t* end);

// Sets the counters per_cert (seconds per certificate, shown with an SI
// prefix) and certs after a run over every certificate of the bundle.
void CountPerCertificate(benchmark::State& state);

}  // namespace kwz::bench
