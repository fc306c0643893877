// ParseBytes of every certificate of the system's CA bundle, side by side
// with the floor: a walk over the same octets that reads tags and lengths
// and allocates nothing. Both report per_cert (time per certificate); at the
// end the two are printed in nanoseconds with their ratio.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/common/ca_bundle.h"
#include "bench/common/per_cert_reporter.h"
#include "certs/asn1/constrained_tag.h"

namespace {

using kwz::asn1::Bytes;
using kwz::bench::CaCertificates;

void BM_MinimalWalk(benchmark::State& state) {
  const auto& certificates = CaCertificates();
  for (auto _ : state) {
    std::size_t elements = 0;
    for (const Bytes& der : certificates) elements += kwz::bench::WalkDer(der.data(), der.data() + der.size());
    benchmark::DoNotOptimize(elements);
  }
  kwz::bench::CountPerCertificate(state);
}
BENCHMARK(BM_MinimalWalk);

void BM_ParseBytes(benchmark::State& state) {
  const auto& certificates = CaCertificates();
  for (auto _ : state) {
    for (const Bytes& der : certificates) {
      kwz::asn1::TElASN1ConstrainedTag root;
      const bool loaded = root.ParseBytes(der.data(), static_cast<std::int64_t>(der.size()));
      benchmark::DoNotOptimize(loaded);
      benchmark::DoNotOptimize(root.ChildCount());
    }
  }
  kwz::bench::CountPerCertificate(state);
}
BENCHMARK(BM_ParseBytes);

// ParseBytes' time per certificate over the walk's (medians when the runs
// are repeated), set against the target.
class RatioReporter : public kwz::bench::PerCertReporter {
  static constexpr double kMostOverWalk = 4.0;

  std::string Summary() const override {
    const double walk = SecondsPerCert("BM_MinimalWalk"), parse = SecondsPerCert("BM_ParseBytes");
    if (walk <= 0 || parse <= 0) return {};
    char line[160];
    std::snprintf(line, sizeof line, "%zu certificates: ParseBytes %.1f ns/cert, minimal walk %.1f ns/cert, ratio %.2fx\n",
                  CaCertificates().size(), parse * 1e9, walk * 1e9, parse / walk);
    return line + TargetLine("ParseBytes / minimal walk", parse / walk, kMostOverWalk, false);
  }
};

}  // namespace

int main(int argc, char** argv) {
  RatioReporter reporter;
  return kwz::bench::RunWithReporter(argc, argv, "asn1_bench", reporter);
}
