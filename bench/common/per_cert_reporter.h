#pragma once
// The usual console table, then a summary of times per certificate that
// each benchmark program writes itself (typically ratios between runs).

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace kwz::bench {

class PerCertReporter : public benchmark::ConsoleReporter {
 public:
  PerCertReporter() : ConsoleReporter(OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override;
  void Finalize() override;

 protected:
  // Text written after the table; empty for none.
  virtual std::string Summary() const = 0;
  // Seconds per certificate of the named benchmark (the median when runs
  // were repeated), or 0 when it did not run.
  double SecondsPerCert(const std::string& name) const;
  // A line that sets a ratio against its target: "target: <what> at least
  // (or at most) <target>x: <ratio>x met" (or "NOT met").
  static std::string TargetLine(const char* what, double ratio, double target, bool atLeast);

 private:
  std::map<std::string, double> secondsPerCert_;
};

// Runs the benchmarks chosen on the command line with reporter; exits 1
// without running any when the CA bundle holds no certificate.
int RunWithReporter(int argc, char** argv, const char* program, PerCertReporter& reporter);

}  // namespace kwz::bench
