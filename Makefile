# The two commands of the README: `make test` and `make run`; `make dist`
# builds the packages (build/dist: the MSI and the portable zip).
# All install what is missing first (tools/bootstrap.sh, apt-get only).

.PHONY: all deps build build-native build-native-release build-win64 test run dist docs-pictures bench fuzz clean

all: build

deps:
	@tools/bootstrap.sh

build-native: deps
	cmake --preset native
	cmake --build --preset native

build-win64: deps
	cmake --preset win64
	cmake --build --preset win64

# The optimised native tree of the benchmarks; `make test` compiles it too,
# so that `make bench` cannot stop building unnoticed.
build-native-release: deps
	cmake --preset native-release
	cmake --build --preset native-release

build: build-native build-win64

test: build build-native-release
	@tools/run-tests.sh

run: build
	@tools/run-demo.sh

dist: build-win64
	cmake --build --preset win64 --target dist

# The README's pictures, from the window's GUI tests (see docs/README.md).
docs-pictures: build
	@tools/docs-pictures.sh

bench: build-win64 build-native-release
	@tools/run-bench.sh

# Every fuzz target of fuzz/ for KWZ_FUZZ_SECONDS seconds each (default 60).
fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz
	@tools/run-fuzzers.sh

clean:
	rm -rf build
