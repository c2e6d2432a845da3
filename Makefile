# Quick start: `make demo` builds the compiler and runs it on the bundled examples (once they exist),
# `make test` builds and runs every test, then again under the sanitizers.

BUILD     ?= build
SANBUILD  ?= build-san
JOBS      ?= $(shell nproc 2>/dev/null || echo 2)
CMAKEFLAGS = -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORTANEX_WERROR=ON

.PHONY: all deps build test test-plain test-sanitize demo bench clean

all: build

deps:
	@sh tools/ensure-deps.sh

build: deps
	cmake -S . -B $(BUILD) $(CMAKEFLAGS)
	cmake --build $(BUILD) -j $(JOBS)

test-plain: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-sanitize: deps
	cmake -S . -B $(SANBUILD) $(CMAKEFLAGS) -DCMAKE_BUILD_TYPE=Debug -DVORTANEX_SANITIZE=ON
	cmake --build $(SANBUILD) -j $(JOBS)
	cd $(SANBUILD) && ctest --output-on-failure -j $(JOBS)

test: test-plain test-sanitize

demo: build
	@sh tools/demo.sh $(BUILD)/vortanex

bench: build
	@if [ -x $(BUILD)/vortanex_bench ]; then $(BUILD)/vortanex_bench; \
	else echo "Benchmarks need Google Benchmark (Debian package libbenchmark-dev)."; exit 1; fi

clean:
	rm -rf $(BUILD) $(SANBUILD) demo-out
