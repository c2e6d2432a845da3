# Quick start: `make demo` builds the compiler and runs it on the bundled examples for each model,
# `make test` builds and runs every test, then again under the sanitizers, then the fuzz targets.
# `make fuzz` runs each fuzz target for FUZZ_TIME seconds.

BUILD      ?= build
SANBUILD   ?= build-san
FUZZBUILD  ?= build-fuzz
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_TIME  ?= 180
# Actions the build benchmark generates (make bench-build BENCH_ACTIONS=10000).
BENCH_ACTIONS ?= 2000
# The fuzz step of `make test`: each target's corpus, then this many seconds of new inputs.
FUZZ_CHECK_TIME ?= 20
CMAKEFLAGS  = -DVORTANEX_WERROR=ON
# A compiler cache, where one is installed, makes rebuilds after switching branches cheap.
LAUNCHER   := $(shell command -v ccache >/dev/null 2>&1 && echo -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

.PHONY: all deps configure build programs test test-plain test-sanitize test-fuzz fuzz-build \
        fuzz fuzz-seeds demo pictures examples bench bench-build clean

all: build

deps:
	@sh tools/ensure-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKEFLAGS) $(LAUNCHER)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Only what the demonstration runs: the compiler and the tool, not the tests.
programs: configure
	cmake --build $(BUILD) -j $(JOBS) --target vortanex vortanex-tool

test-plain: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-sanitize: deps
	cmake -S . -B $(SANBUILD) -DCMAKE_BUILD_TYPE=Debug $(CMAKEFLAGS) -DVORTANEX_SANITIZE=ON $(LAUNCHER)
	cmake --build $(SANBUILD) -j $(JOBS)
	cd $(SANBUILD) && ctest --output-on-failure -j $(JOBS)

fuzz-build: deps
	cmake -S . -B $(FUZZBUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DVORTANEX_FUZZ=ON $(CMAKEFLAGS) $(LAUNCHER)
	cmake --build $(FUZZBUILD) -j $(JOBS)

test-fuzz: fuzz-build
	@sh tools/fuzz.sh $(FUZZBUILD) $(FUZZ_CHECK_TIME)

test: test-plain test-sanitize test-fuzz

fuzz: fuzz-build
	@sh tools/fuzz.sh $(FUZZBUILD) $(FUZZ_TIME)

# Writes the seed inputs and dictionaries again from the builders (review the diff).
fuzz-seeds: fuzz-build
	for target in $$(cat $(FUZZBUILD)/fuzz-targets.txt); do mkdir -p fuzz/corpus/$${target%_fuzz}; done
	mkdir -p fuzz/dict
	$(FUZZBUILD)/fuzz/vortanex_fuzz_seeds fuzz

demo: programs
	@sh tools/demo.sh $(BUILD)/vortanex $(BUILD)/vortanex-tool

# The README's pictures in docs/, shot from the demo's output in headless Chromium.
pictures: demo
	@sh tools/pictures.sh $(BUILD)/vortanex-tool

# Writes examples/ again from the generator (a test checks they are up to date).
examples: configure
	cmake --build $(BUILD) -j $(JOBS) --target vortanex-examples
	rm -rf examples
	$(BUILD)/vortanex-examples examples

# Times a complete build of generated actions against the machine's I/O floor, and its report page.
bench-build: configure
	cmake --build $(BUILD) -j $(JOBS) --target vortanex vortanex-tool vortanex-bench-build
	$(BUILD)/vortanex-bench-build $(BUILD)/vortanex examples/KORBAS $(BENCH_ACTIONS)

bench: build
	@if [ -x $(BUILD)/vortanex_bench ]; then $(BUILD)/vortanex_bench; \
	else echo "Benchmarks need Google Benchmark (Debian package libbenchmark-dev)."; exit 1; fi

clean:
	rm -rf $(BUILD) $(SANBUILD) $(FUZZBUILD) demo-out fuzz-out
