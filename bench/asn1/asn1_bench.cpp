// ParseBytes of every certificate of the system's CA bundle, side by side
// with the floor: a walk over the same octets that reads tags and lengths
// and allocates nothing. Both report per_cert (time per certificate); at the
// end the two are printed in nanoseconds with their ratio.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "certs/asn1/constrained_tag.h"

namespace {

using kwz::asn1::Bytes;

constexpr const char* kBundle = "/etc/ssl/certs/ca-certificates.crt";

// Base64 text between BEGIN/END CERTIFICATE lines to DER.
Bytes DecodeBase64(const std::string& text) {
  Bytes out;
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
    bits = (bits << 6) | static_cast<unsigned>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<std::uint8_t>(bits >> count));
    }
  }
  return out;
}

const std::vector<Bytes>& Certificates() {
  static const std::vector<Bytes> certificates = [] {
    std::vector<Bytes> all;
    std::ifstream in(kBundle);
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

// The floor: tags and lengths only, stepping into constructed elements and
// over primitive contents. Returns the number of elements.
std::size_t WalkDer(const std::uint8_t* p, const std::uint8_t* end) {
  std::size_t elements = 0;
  while (p < end) {
    const std::uint8_t identifier = *p++;
    if ((identifier & 0x1F) == 0x1F) {
      while (p < end && (*p++ & 0x80)) {
      }
    }
    if (p >= end) break;
    std::uint64_t length = *p++;
    if (length & 0x80) {
      int k = static_cast<int>(length & 0x7F);
      length = 0;
      while (k-- > 0 && p < end) length = (length << 8) | *p++;
    }
    ++elements;
    if (!(identifier & 0x20)) p += std::min<std::uint64_t>(length, static_cast<std::uint64_t>(end - p));
  }
  return elements;
}

void PerCertificate(benchmark::State& state) {
  // Seconds per certificate, shown with an SI prefix (n = nanoseconds).
  state.counters["per_cert"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * static_cast<double>(Certificates().size()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["certs"] = static_cast<double>(Certificates().size());
}

void BM_MinimalWalk(benchmark::State& state) {
  const auto& certificates = Certificates();
  for (auto _ : state) {
    std::size_t elements = 0;
    for (const Bytes& der : certificates) elements += WalkDer(der.data(), der.data() + der.size());
    benchmark::DoNotOptimize(elements);
  }
  PerCertificate(state);
}
BENCHMARK(BM_MinimalWalk);

void BM_ParseBytes(benchmark::State& state) {
  const auto& certificates = Certificates();
  for (auto _ : state) {
    for (const Bytes& der : certificates) {
      kwz::asn1::TElASN1ConstrainedTag root;
      const bool loaded = root.ParseBytes(der.data(), static_cast<std::int64_t>(der.size()));
      benchmark::DoNotOptimize(loaded);
      benchmark::DoNotOptimize(root.ChildCount());
    }
  }
  PerCertificate(state);
}
BENCHMARK(BM_ParseBytes);

// Prints the usual table, then ParseBytes' time per certificate over the walk's.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const auto counter = run.counters.find("per_cert");
      if (counter != run.counters.end()) secondsPerCert_[run.benchmark_name()] = counter->second.value;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const auto walk = secondsPerCert_.find("BM_MinimalWalk");
    const auto parse = secondsPerCert_.find("BM_ParseBytes");
    if (walk == secondsPerCert_.end() || parse == secondsPerCert_.end() || walk->second <= 0) return;
    char line[160];
    std::snprintf(line, sizeof line, "%zu certificates: ParseBytes %.1f ns/cert, minimal walk %.1f ns/cert, ratio %.2fx\n",
                  Certificates().size(), parse->second * 1e9, walk->second * 1e9, parse->second / walk->second);
    GetOutputStream() << line;
  }

 private:
  std::map<std::string, double> secondsPerCert_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (Certificates().empty()) {
    std::fprintf(stderr, "asn1_bench: no certificates in %s\n", kBundle);
    return 1;
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
