// Runs a fuzz target's entry point once on every file of the folders named
// on the command line (seed corpus and reproducers), the way the fuzzer
// would, so that `make test` replays them with the sanitizers of the native
// build. A folder may be missing; exit status 1 when no input was found.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size);

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  size_t total = 0;
  for (int i = 1; i < argc; ++i) {
    size_t files = 0;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(argv[i], error)) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
      ++files;
    }
    std::printf("%s: %zu inputs\n", argv[i], files);
    total += files;
  }
  if (total == 0) std::fprintf(stderr, "no inputs\n");
  return total > 0 ? 0 : 1;
}
