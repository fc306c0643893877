// LoadEncoded of every certificate of the system's CA bundle, side by side
// with OpenSSL (d2i_X509, the subject's common name, notBefore and notAfter,
// X509_free) and with the floor: a walk over the same octets that reads tags
// and lengths and allocates nothing. Each reports per_cert (time per
// certificate); at the end the figures are printed with their ratios.

#include <benchmark/benchmark.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "certs/x509/x509_certificate.h"

namespace {

using kwz::asn1::Bytes;

constexpr const char* kBundle = "/etc/ssl/certs/ca-certificates.crt";

const std::vector<Bytes>& Certificates() {
  static const std::vector<Bytes> certificates = [] {
    std::vector<Bytes> all;
    BIO* bundle = BIO_new_file(kBundle, "r");
    if (bundle == nullptr) return all;
    while (X509* certificate = PEM_read_bio_X509(bundle, nullptr, nullptr, nullptr)) {
      unsigned char* der = nullptr;
      const int length = i2d_X509(certificate, &der);
      if (length > 0) all.emplace_back(der, der + length);
      OPENSSL_free(der);
      X509_free(certificate);
    }
    BIO_free(bundle);
    return all;
  }();
  return certificates;
}

// Tags and lengths only, stepping into constructed elements and over
// primitive contents. Returns the number of elements.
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
  // Seconds per certificate, shown with an SI prefix (u = microseconds).
  state.counters["per_cert"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * static_cast<double>(Certificates().size()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_MinimalWalk(benchmark::State& state) {
  for (auto _ : state) {
    std::size_t elements = 0;
    for (const Bytes& der : Certificates()) elements += WalkDer(der.data(), der.data() + der.size());
    benchmark::DoNotOptimize(elements);
  }
  PerCertificate(state);
}
BENCHMARK(BM_MinimalWalk);

// One certificate object loaded again and again, as a reader that reuses it.
void BM_LoadEncoded(benchmark::State& state) {
  kwz::x509::TElX509Certificate certificate;
  for (auto _ : state) {
    for (const Bytes& der : Certificates()) {
      certificate.LoadEncoded(der.data(), static_cast<std::uint16_t>(der.size()));
      benchmark::DoNotOptimize(certificate.SubjectRecord().commonName.size());
      benchmark::DoNotOptimize(certificate.NotBefore() + certificate.NotAfter());
    }
  }
  PerCertificate(state);
}
BENCHMARK(BM_LoadEncoded);

// A new object per certificate, as the system store reader makes them.
void BM_CreateAndLoadEncoded(benchmark::State& state) {
  for (auto _ : state) {
    for (const Bytes& der : Certificates()) {
      kwz::x509::TElX509Certificate certificate;
      certificate.LoadEncoded(der.data(), static_cast<std::uint16_t>(der.size()));
      benchmark::DoNotOptimize(certificate.SubjectRecord().commonName.size());
      benchmark::DoNotOptimize(certificate.NotBefore() + certificate.NotAfter());
    }
  }
  PerCertificate(state);
}
BENCHMARK(BM_CreateAndLoadEncoded);

void BM_OpenSsl(benchmark::State& state) {
  for (auto _ : state) {
    for (const Bytes& der : Certificates()) {
      const unsigned char* p = der.data();
      X509* certificate = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
      const X509_NAME* subject = X509_get_subject_name(certificate);
      const int at = X509_NAME_get_index_by_NID(subject, NID_commonName, -1);
      if (at >= 0) benchmark::DoNotOptimize(X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, at)));
      std::tm notBefore{}, notAfter{};
      ASN1_TIME_to_tm(X509_get0_notBefore(certificate), &notBefore);
      ASN1_TIME_to_tm(X509_get0_notAfter(certificate), &notAfter);
      benchmark::DoNotOptimize(notBefore.tm_year + notAfter.tm_year);
      X509_free(certificate);
    }
  }
  PerCertificate(state);
}
BENCHMARK(BM_OpenSsl);

// Prints the usual table, then each time per certificate and the ratios.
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
    const double walk = Get("BM_MinimalWalk"), load = Get("BM_LoadEncoded"), create = Get("BM_CreateAndLoadEncoded"),
                 openssl = Get("BM_OpenSsl");
    if (walk <= 0 || load <= 0 || create <= 0 || openssl <= 0) return;
    char text[512];
    std::snprintf(text, sizeof text,
                  "%zu certificates, per certificate: LoadEncoded %.2f us (new object each: %.2f us), OpenSSL %.2f us, "
                  "minimal walk %.3f us\nOpenSSL / LoadEncoded %.1fx (new object each: %.1fx); "
                  "LoadEncoded / walk %.1fx (new object each: %.1fx)\n",
                  Certificates().size(), load * 1e6, create * 1e6, openssl * 1e6, walk * 1e6, openssl / load,
                  openssl / create, load / walk, create / walk);
    GetOutputStream() << text;
  }

 private:
  // A single run's figure, or the median of repeated runs.
  double Get(const std::string& name) const {
    auto found = secondsPerCert_.find(name + "_median");
    if (found == secondsPerCert_.end()) found = secondsPerCert_.find(name);
    return found == secondsPerCert_.end() ? 0 : found->second;
  }
  std::map<std::string, double> secondsPerCert_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (Certificates().empty()) {
    std::fprintf(stderr, "x509_bench: no certificates in %s\n", kBundle);
    return 1;
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
