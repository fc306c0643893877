# The two commands of the README: `make test` and `make run`.
# Both install what is missing first (tools/bootstrap.sh, apt-get only).

.PHONY: all deps build build-native build-win64 test run bench clean

all: build

deps:
	@tools/bootstrap.sh

build-native: deps
	cmake --preset native
	cmake --build --preset native

build-win64: deps
	cmake --preset win64
	cmake --build --preset win64

build: build-native build-win64

test: build
	@tools/run-tests.sh

run: build
	@tools/run-demo.sh

bench: build-win64
	cmake --preset native-release
	cmake --build --preset native-release
	@tools/run-bench.sh

clean:
	rm -rf build
