/*
 * A console reporter that records each run's per_cert counter by benchmark name, then after the
 * table appends whatever a subclass's Summary returns. RunWithReporter refuses to run anything
 * when the bundle is empty.
 */
#include "bench/common/per_cert_reporter.h"

#include <cstdio>

#include "bench/common/ca_bundle.h"

namespace kwz::bench {

void PerCertReporter::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    const auto counter = run.counters.find("per_cert");
    // Aggregates arrive as runs of their own whose names end in the aggregate, such as _median, so
    // each gets its own key.
    if (counter != run.counters.end()) secondsPerCert_[run.benchmark_name()] = counter->second.value;
  }
}

void PerCertReporter::Finalize() {
  ConsoleReporter::Finalize();
  GetOutputStream() << Summary();
}

double PerCertReporter::SecondsPerCert(const std::string& name) const {
  // The median is preferred, so a repeated benchmark doesn't answer with whichever run was stored
  // last.
  auto found = secondsPerCert_.find(name + "_median");
  if (found == secondsPerCert_.end()) found = secondsPerCert_.find(name);
  return found == secondsPerCert_.end() ? 0 : found->second;
}

std::string PerCertReporter::TargetLine(const char* what, double ratio, double target, bool atLeast) {
  const bool met = atLeast ? ratio >= target : ratio <= target;
  char line[200];
  std::snprintf(line, sizeof line, "target: %s %s %.2gx: %.2fx %s\n", what, atLeast ? "at least" : "at most", target,
                ratio, met ? "met" : "NOT met");
  return line;
}

int RunWithReporter(int argc, char** argv, const char* program, PerCertReporter& reporter) {
  benchmark::Initialize(&argc, argv);
  // This first call reads the bundle, keeping the read out of every timed benchmark.
  if (CaCertificates().empty()) {
    std::fprintf(stderr, "%s: no certificates in %s\n", program, kCaBundle);
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace kwz::bench
