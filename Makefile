# Quick start: `make demo` builds the compiler and runs it on the bundled examples for each model,
# `make test` builds and runs every test, then again under the sanitizers, then the fuzz targets.
# `make fuzz` runs each fuzz target for FUZZ_TIME seconds.

BUILD      ?= build
SANBUILD   ?= build-san
FUZZBUILD  ?= build-fuzz
WINBUILD   ?= build-windows
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_TIME  ?= 180
# Actions the build benchmark generates (make bench-build BENCH_ACTIONS=4000; at most 5000).
BENCH_ACTIONS ?= 2000
# The fuzz step of `make test`: each target's corpus in full, then this many seconds
# of new inputs (thousands to hundreds of thousands of runs per target); `make fuzz` runs long.
FUZZ_CHECK_TIME ?= 5
# make install: where the programs and the manual pages go; DESTDIR is put before it.
PREFIX     ?= /usr/local
CMAKEFLAGS  = -DVORTANEX_WERROR=ON
# A compiler cache, where one is installed, makes rebuilds after switching branches cheap.
LAUNCHER   := $(shell command -v ccache >/dev/null 2>&1 && echo -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

.PHONY: all deps deps-demo editor-deps editor-shot configure build programs test test-plain test-sanitize test-fuzz fuzz-build \
        fuzz fuzz-seeds demo pictures examples bench bench-build clean windows windows-configure \
        test-windows install uninstall deb test-install docs

all: build

# Everything the tests use; deps-demo only what building the programs needs.
deps:
	@sh tools/ensure-deps.sh test

deps-demo:
	@sh tools/ensure-deps.sh demo

# The node packages of the editor tests, as their lock file pins them.
editor-deps: deps
	@sh tools/npm-test-deps.sh tests/editor

configure: deps-demo
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKEFLAGS) $(LAUNCHER)

build: deps configure
	cmake --build $(BUILD) -j $(JOBS)

# Only what the demonstration runs: the compiler and the tool, not the tests.
programs: configure
	cmake --build $(BUILD) -j $(JOBS) --target vortanex vortanex-tool

test-plain: build editor-deps
	cd $(BUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS)

test-sanitize: deps
	cmake -S . -B $(SANBUILD) -DCMAKE_BUILD_TYPE=Debug $(CMAKEFLAGS) -DVORTANEX_SANITIZE=ON $(LAUNCHER)
	cmake --build $(SANBUILD) -j $(JOBS)
	cd $(SANBUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS)

fuzz-build: deps
	cmake -S . -B $(FUZZBUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DVORTANEX_FUZZ=ON $(CMAKEFLAGS) $(LAUNCHER)
	cmake --build $(FUZZBUILD) -j $(JOBS)

test-fuzz: fuzz-build
	@sh tools/fuzz.sh $(FUZZBUILD) $(FUZZ_CHECK_TIME)

# Windows programs cross-built with MinGW-w64 into $(WINBUILD): vortanex.exe, vortanex-tool.exe.
windows-configure: deps
	cmake -S . -B $(WINBUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKEFLAGS) $(LAUNCHER)

windows: windows-configure
	cmake --build $(WINBUILD) -j $(JOBS) --target vortanex vortanex-tool

# The Windows test program and the example builds of the Windows compiler, under Wine.
test-windows: windows-configure programs
	cmake --build $(WINBUILD) -j $(JOBS) --target vortanex vortanex-tool vortanex_tests
	@sh tools/wine-test.sh $(WINBUILD) $(BUILD)

test: test-plain test-sanitize test-windows test-install test-fuzz

bindir  = $(DESTDIR)$(PREFIX)/bin
man1dir = $(DESTDIR)$(PREFIX)/share/man/man1

install: programs
	install -d $(bindir) $(man1dir)
	install -m 755 -s $(BUILD)/vortanex $(BUILD)/vortanex-tool $(bindir)
	install -m 644 man/vortanex.1 man/vortanex-tool.1 $(man1dir)

# Removes what install put there, and nothing else: folders stay.
uninstall:
	rm -f $(bindir)/vortanex $(bindir)/vortanex-tool $(man1dir)/vortanex.1 $(man1dir)/vortanex-tool.1

# A Debian package of both programs and their manual pages, in $(BUILD).
deb: programs
	@sh tools/make-deb.sh $(BUILD)

# Installs into a scratch folder, uninstalls, then builds the package and runs it unpacked.
test-install: deps programs
	@sh tools/install-test.sh $(BUILD)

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
pictures: deps demo
	@sh tools/pictures.sh $(BUILD)/vortanex-tool

# The README's terminal picture of the language server in Neovim (tmux), docs/editor-neovim.txt.
editor-shot: programs
	@sh tools/editor-screenshot.sh $(BUILD)/vortanex-tool docs/editor-neovim.txt

# Writes examples/ again from the generator (a test checks they are up to date).
examples: configure
	cmake --build $(BUILD) -j $(JOBS) --target vortanex-examples
	rm -rf examples
	$(BUILD)/vortanex-examples examples

# Writes the script reference docs/scripts.md from the program's tables (a test
# checks it is up to date).
docs: configure
	cmake --build $(BUILD) -j $(JOBS) --target vortanex-docs
	mkdir -p docs
	$(BUILD)/vortanex-docs docs/scripts.md docs/vortanex-uac.tmLanguage.json

# Times a complete build of generated actions against the machine's I/O floor, and its report page.
bench-build: deps configure
	cmake --build $(BUILD) -j $(JOBS) --target vortanex vortanex-tool vortanex-bench-build
	$(BUILD)/vortanex-bench-build $(BUILD)/vortanex examples/KORBAS $(BENCH_ACTIONS)

# The micro benchmarks, then the build benchmark with its extract time.
bench: build
	@if [ -x $(BUILD)/vortanex_bench ]; then $(BUILD)/vortanex_bench; \
	else echo "Benchmarks need Google Benchmark (Debian package libbenchmark-dev)."; exit 1; fi
	$(BUILD)/vortanex-bench-build $(BUILD)/vortanex examples/KORBAS $(BENCH_ACTIONS)

clean:
	rm -rf $(BUILD) $(SANBUILD) $(FUZZBUILD) $(WINBUILD) demo-out fuzz-out
