// LoadEncoded of every certificate of the system's CA bundle, side by side
// with OpenSSL (d2i_X509, the subject's common name, notBefore and notAfter,
// X509_free) and with the floor: a walk over the same octets that reads tags
// and lengths and allocates nothing. Each reports per_cert (time per
// certificate); at the end the figures are printed with their ratios.

#include <benchmark/benchmark.h>
#include <openssl/x509.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "bench/common/ca_bundle.h"
#include "bench/common/per_cert_reporter.h"
#include "certs/x509/x509_certificate.h"

namespace {

using kwz::asn1::Bytes;
using kwz::bench::CaCertificates;
using kwz::bench::CountPerCertificate;

void BM_MinimalWalk(benchmark::State& state) {
  for (auto _ : state) {
    std::size_t elements = 0;
    for (const Bytes& der : CaCertificates()) elements += kwz::bench::WalkDer(der.data(), der.data() + der.size());
    benchmark::DoNotOptimize(elements);
  }
  CountPerCertificate(state);
}
BENCHMARK(BM_MinimalWalk);

// One certificate object loaded again and again, as a reader that reuses it.
void BM_LoadEncoded(benchmark::State& state) {
  kwz::x509::TElX509Certificate certificate;
  for (auto _ : state) {
    for (const Bytes& der : CaCertificates()) {
      certificate.LoadEncoded(der.data(), static_cast<std::uint16_t>(der.size()));
      benchmark::DoNotOptimize(certificate.SubjectRecord().commonName.size());
      benchmark::DoNotOptimize(certificate.NotBefore() + certificate.NotAfter());
    }
  }
  CountPerCertificate(state);
}
BENCHMARK(BM_LoadEncoded);

// A new object per certificate, as the system store reader makes them.
void BM_CreateAndLoadEncoded(benchmark::State& state) {
  for (auto _ : state) {
    for (const Bytes& der : CaCertificates()) {
      kwz::x509::TElX509Certificate certificate;
      certificate.LoadEncoded(der.data(), static_cast<std::uint16_t>(der.size()));
      benchmark::DoNotOptimize(certificate.SubjectRecord().commonName.size());
      benchmark::DoNotOptimize(certificate.NotBefore() + certificate.NotAfter());
    }
  }
  CountPerCertificate(state);
}
BENCHMARK(BM_CreateAndLoadEncoded);

void BM_OpenSsl(benchmark::State& state) {
  for (auto _ : state) {
    for (const Bytes& der : CaCertificates()) {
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
  CountPerCertificate(state);
}
BENCHMARK(BM_OpenSsl);

// Each time per certificate and the ratios (medians when the runs are
// repeated); the one with a target is set against it.
class RatioReporter : public kwz::bench::PerCertReporter {
  static constexpr double kLeastOpenSslOverLoad = 75.0;

  std::string Summary() const override {
    const double walk = SecondsPerCert("BM_MinimalWalk"), load = SecondsPerCert("BM_LoadEncoded"),
                 create = SecondsPerCert("BM_CreateAndLoadEncoded"), openssl = SecondsPerCert("BM_OpenSsl");
    if (walk <= 0 || load <= 0 || create <= 0 || openssl <= 0) return {};
    char text[512];
    std::snprintf(text, sizeof text,
                  "%zu certificates, per certificate: LoadEncoded %.2f us (new object each: %.2f us), OpenSSL %.2f us, "
                  "minimal walk %.3f us\nOpenSSL / LoadEncoded %.1fx (new object each: %.1fx); "
                  "LoadEncoded / walk %.1fx (new object each: %.1fx)\n",
                  CaCertificates().size(), load * 1e6, create * 1e6, openssl * 1e6, walk * 1e6, openssl / load,
                  openssl / create, load / walk, create / walk);
    return text + TargetLine("OpenSSL / LoadEncoded", openssl / load, kLeastOpenSslOverLoad, true);
  }
};

}  // namespace

int main(int argc, char** argv) {
  RatioReporter reporter;
  return kwz::bench::RunWithReporter(argc, argv, "x509_bench", reporter);
}
