// asn1dump [--stream] FILE
//
// Loads the whole file into a root node (from memory, or with --stream from
// the file itself) and prints one line per node, depth first, parents
// before their children:
//   <offset>:d=<depth> hl=<header octets> l=<content octets> <cons|prim> <identifier>[ inf]
// Exit status: 0 printed, 1 the file is not valid DER, 2 bad usage or the
// file cannot be read.

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "certs/asn1/constrained_tag.h"
#include "certs/asn1/simple_tag.h"
#include "runtime/program_arguments.h"
#include "runtime/stream.h"

namespace {

using kwz::asn1::TElASN1ConstrainedTag;
using kwz::asn1::TElASN1CustomTag;
using kwz::asn1::TElASN1SimpleTag;

constexpr int kPrinted = 0;
constexpr int kNotDer = 1;
constexpr int kUsage = 2;

void PrintNode(const TElASN1CustomTag& node, std::FILE* out) {
  std::int64_t header = 0;
  std::int64_t content = 0;
  if (node.IsConstructedNode()) {
    header = node.HeaderLength;
    content = node.ElementLength - node.HeaderLength;
  } else {
    content = static_cast<const TElASN1SimpleTag&>(node).DataSource.Size();
    header = node.ElementLength - content;
  }
  std::fprintf(out, "%lld:d=%d hl=%lld l=%lld %s %02X%s\n", static_cast<long long>(node.StartOffset),
               node.Level - 1, static_cast<long long>(header), static_cast<long long>(content),
               node.IsConstructedNode() ? "cons" : "prim", node.Identifier, node.IndefiniteLength ? " inf" : "");
}

// Depth first, parents before children; the tree's depth is bounded by the
// reader's nesting limit, so recursion is safe here.
void PrintChildren(const TElASN1ConstrainedTag& parent, std::FILE* out) {
  for (int i = 0; i < parent.ChildCount(); ++i) {
    const TElASN1CustomTag& child = *parent.ChildAt(i);
    PrintNode(child, out);
    if (child.IsConstructedNode()) PrintChildren(static_cast<const TElASN1ConstrainedTag&>(child), out);
  }
}

int Usage() {
  std::fputs("usage: asn1dump [--stream] FILE\n", stderr);
  return kUsage;
}

std::vector<std::uint8_t> ReadWholeFile(kwz::Stream& file) {
  std::vector<std::uint8_t> octets(static_cast<std::size_t>(file.Size()));
  std::size_t done = 0;
  while (done < octets.size()) {
    const std::int64_t got = file.Read(octets.data() + done, static_cast<std::int64_t>(octets.size() - done));
    if (got <= 0) throw kwz::EStreamError("Cannot read the file");
    done += static_cast<std::size_t>(got);
  }
  return octets;
}

}  // namespace

int main(int argc, char** argv) {
  bool fromStream = false;
  std::string name;
  for (const std::string& argument : kwz::ProgramArguments(argc, argv)) {
    if (argument == "--stream" && !fromStream) {
      fromStream = true;
    } else if (name.empty() && !argument.empty() && argument.rfind("--", 0) != 0) {
      name = argument;
    } else {
      return Usage();
    }
  }
  if (name.empty()) return Usage();
  const std::string& path = name;

  static char buffer[1 << 16];
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  std::error_code error;
  if (std::filesystem::is_directory(std::filesystem::path(std::u8string(path.begin(), path.end())), error)) {
    std::fprintf(stderr, "asn1dump: cannot read %s: it is a folder\n", name.c_str());
    return kUsage;
  }
  TElASN1ConstrainedTag root;
  try {
    kwz::FileStream file(path, kwz::FileStream::Mode::Read);
    bool loaded = false;
    if (fromStream) {
      loaded = root.ParseStream(file, 0);
    } else {
      const std::vector<std::uint8_t> octets = ReadWholeFile(file);
      loaded = root.ParseBytes(octets.data(), static_cast<std::int64_t>(octets.size()));
    }
    if (!loaded) {
      std::fprintf(stderr, "asn1dump: cannot parse %s\n", name.c_str());
      return kNotDer;
    }
  } catch (const kwz::Exception& e) {
    std::fprintf(stderr, "asn1dump: %s\n", e.what());
    return kUsage;
  } catch (const std::exception& e) {  // a device or the like: no size to trust
    std::fprintf(stderr, "asn1dump: cannot read %s: %s\n", name.c_str(), e.what());
    return kUsage;
  }
  PrintChildren(root, stdout);
  return std::fflush(stdout) == 0 ? kPrinted : kUsage;
}
