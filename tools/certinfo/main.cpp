// certinfo FILE...
//
// Loads each file's octets as a certificate (DER, or Base64 text in 8-bit or
// UTF-16LE characters) and prints a block per file: "file: <name>" and
// either what the decoder read, one "key: value" line per field, or
// "error: <exception class>: <message>". Text values are printed octet by
// octet: printable ASCII except the backslash as it is, any other octet as
// \xNN.
//
// Exit status: 0 every file loaded, 1 some file did not, 2 some file could
// not be read (or bad usage).

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "certs/x509/x509_certificate.h"
#include "runtime/exception.h"
#include "runtime/program_arguments.h"
#include "runtime/stream.h"
#include "tools/certinfo/certificate_report.h"

namespace {

constexpr int kAllLoaded = 0;
constexpr int kNotLoaded = 1;
constexpr int kUnreadable = 2;

// LoadEncoded takes the size as a 16-bit count.
constexpr std::int64_t kLargestLoadable = 65535;

std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
  std::error_code error;
  if (std::filesystem::is_directory(std::filesystem::path(std::u8string(path.begin(), path.end())), error)) {
    throw kwz::EStreamError("it is a folder");
  }
  kwz::FileStream file(path, kwz::FileStream::Mode::Read);
  std::vector<std::uint8_t> octets(static_cast<std::size_t>(file.Size()));
  std::size_t done = 0;
  while (done < octets.size()) {
    const std::int64_t got = file.Read(octets.data() + done, static_cast<std::int64_t>(octets.size() - done));
    if (got <= 0) throw kwz::EStreamError("the file ended early");
    done += static_cast<std::size_t>(got);
  }
  return octets;
}

// Prints the block of one file; returns its exit status.
int Report(const std::string& path) {
  std::printf("file: %s\n", path.c_str());
  std::vector<std::uint8_t> octets;
  try {
    octets = ReadWholeFile(path);
  } catch (const std::exception& e) {
    std::printf("error: cannot read the file: %s\n", e.what());
    return kUnreadable;
  }
  if (static_cast<std::int64_t>(octets.size()) > kLargestLoadable) {
    std::printf("error: the file has %zu octets; at most %lld can be loaded\n", octets.size(),
                static_cast<long long>(kLargestLoadable));
    return kNotLoaded;
  }
  kwz::x509::TElX509Certificate certificate;
  try {
    certificate.LoadEncoded(octets.data(), static_cast<std::uint16_t>(octets.size()));
  } catch (const kwz::Exception& e) {
    std::printf("error: %s: %s\n", e.ClassName(), e.what());
    return kNotLoaded;
  }
  std::fputs(kwz::certinfo::CertificateReport(certificate).c_str(), stdout);
  return kAllLoaded;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> names = kwz::ProgramArguments(argc, argv);
  if (names.empty()) {
    std::fputs("usage: certinfo FILE...\n", stderr);
    return kUnreadable;
  }
  static char buffer[1 << 16];
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  int status = kAllLoaded;
  for (const std::string& name : names) status = std::max(status, Report(name));
  return std::fflush(stdout) == 0 ? status : kUnreadable;
}
