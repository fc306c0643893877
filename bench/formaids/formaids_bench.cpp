// The image work of BuildHighlight (RenderGlow with the main window's
// settings: ring 4, blur 3, rounding 5, lime, opacity 230) for a 400 x 30
// and a 900 x 120 control, and for the 400 x 30 control at 200 % scaling
// (800 x 60, ring 8, blur 6, rounding 10), side by side with the floor: a plain copy of as
// many 32-bit pixels as the glow has (a fresh destination each time, as the
// glow's picture is). Each runs five times; at the end the medians are
// printed in microseconds with their ratio to the floor. Target: 400 x 30 under 1 ms and
// within 20x of the floor.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "formaids/glow_geometry.h"
#include "formaids/glow_image.h"

namespace {

using kwz::formaids::GlowStyle;

// Width, height, scale in percent.
constexpr int kCases[][3] = {{400, 30, 100}, {900, 120, 100}, {800, 60, 200}};

// The main window's settings at a scale: ring, blur and corners grow with it.
GlowStyle MainWindowStyle(int scalePercent) {
  GlowStyle style;
  style.size = 4 * scalePercent / 100;
  style.blur = 3 * scalePercent / 100;
  style.rounding = 5 * scalePercent / 100;
  style.color = 0x00FF00;
  style.opacity = 230;
  return style;
}

void CaseArgs(benchmark::internal::Benchmark* b) {
  for (const auto& c : kCases) b->Args({c[0], c[1], c[2]});
}

void BM_RenderGlow(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  const GlowStyle style = MainWindowStyle(static_cast<int>(state.range(2)));
  for (auto _ : state) {
    auto mask = kwz::formaids::RenderGlow(w, h, style);
    benchmark::DoNotOptimize(mask.Pixels().data());
  }
}
BENCHMARK(BM_RenderGlow)->Apply(CaseArgs)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_PlainCopy(benchmark::State& state) {
  const auto g = kwz::formaids::MeasureGlow(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                                            MainWindowStyle(static_cast<int>(state.range(2))).size, 0, 0,
                                            kwz::formaids::gpAfterControl);
  const size_t bytes = static_cast<size_t>(g.width) * static_cast<size_t>(g.height) * 4;
  const std::vector<uint8_t> from(bytes, 0x5A);
  for (auto _ : state) {
    std::vector<uint8_t> to(bytes);
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
  }
}
BENCHMARK(BM_PlainCopy)->Apply(CaseArgs)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The usual table, then each case's time against the copy's.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.aggregate_name != "median") continue;
      microseconds_[std::string(run.run_name.function_name).append("/").append(run.run_name.args)] =
          run.GetAdjustedRealTime();  // in the benchmark's unit
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const auto& c : kCases) {
      char args[32];
      std::snprintf(args, sizeof args, "/%d/%d/%d", c[0], c[1], c[2]);
      const double glow = Time(std::string("BM_RenderGlow").append(args));
      const double copy = Time(std::string("BM_PlainCopy").append(args));
      if (glow <= 0 || copy <= 0) continue;
      char line[160];
      std::snprintf(line, sizeof line, "%d x %d at %d %%: RenderGlow %.1f us, plain copy %.2f us, ratio %.1fx\n", c[0],
                    c[1], c[2], glow, copy, glow / copy);
      GetOutputStream() << line;
    }
  }

 private:
  double Time(const std::string& name) const {
    const auto found = microseconds_.find(name);
    return found == microseconds_.end() ? 0 : found->second;
  }
  std::map<std::string, double> microseconds_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
