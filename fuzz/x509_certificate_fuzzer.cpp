// The certificate decoder on anything: the input as DER or Base64 text (the
// loader tells them apart), then as Base64 text made from it, and every
// field of whatever loaded read through the certificate report.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "certs/x509/x509_certificate.h"
#include "taxagency/format/base64.h"
#include "tools/certinfo/certificate_report.h"

namespace {

void LoadAndReport(const std::uint8_t* data, size_t size) {
  if (size > 0xFFFF) return;  // the loader takes a 16-bit size
  kwz::x509::TElX509Certificate certificate;
  try {
    certificate.LoadEncoded(data, static_cast<std::uint16_t>(size));
  } catch (const std::exception&) {
    return;  // refused as a whole: that is the decoder's answer
  }
  volatile size_t sink = kwz::certinfo::CertificateReport(certificate).size();
  (void)sink;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  LoadAndReport(data, size);
  std::string text;
  kwz::taxagency::Base64LineEncoder encoder;
  encoder.Encode({data, size}, text);
  encoder.Finish(text);
  LoadAndReport(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  return 0;
}
