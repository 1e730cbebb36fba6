# Entry points: `make demo`, `make test`, `make bench`, `make fuzz`, `make format`.
JOBS ?= $(shell nproc)
BUILD := build
ASAN_BUILD := build/asan
FUZZ_BUILD := build/fuzz
RELEASE_BUILD := build/release
CROSS_BUILD := build/armhf
DEMO_BUILD := build/demo
FUZZ_SECONDS ?= 60
# Rebuilds of unchanged sources come from ccache when it is installed.
CCACHE := $(shell command -v ccache)
export CCACHE_BASEDIR := $(CURDIR)
# The build directory is left out of the hash, so another checkout of the same sources hits too.
export CCACHE_NOHASHDIR := 1
LAUNCHER := $(if $(CCACHE),-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)

.PHONY: all deps build asan release test cross-test bench demo fuzz format format-check clean \
	kernel-test

all: build

deps:
	@scripts/install-deps

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(LAUNCHER) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

asan: deps
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DTARN_SANITIZE=ON -DTARN_BENCH=OFF $(LAUNCHER) >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)

# The optimised (-O3) build that packagers make, compiled with warnings as errors. Its tests are
# those of the main build, so only the product is compiled here.
release: deps
	@cmake -S . -B $(RELEASE_BUILD) -DCMAKE_BUILD_TYPE=Release -DTARN_TESTS=OFF -DTARN_BENCH=OFF \
		$(LAUNCHER) >/dev/null
	@cmake --build $(RELEASE_BUILD) -j $(JOBS)

test: build asan release format-check kernel-test
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# The thermal kernel module, built with W=1 and run in the installed kernel under QEMU, where the
# updater's flash access routines also run on the kernel's RAM flash driver.
kernel-test: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target kernel_mtd_probe
	@kernel/test/run-kernel-test $(BUILD)/kernel-test $(BUILD)/bin/kernel_mtd_probe

# The appliance's 32-bit ARM build; adds the armhf architecture to the package set when missing.
cross-test:
	@scripts/install-deps --cross
	@scripts/cross-test $(CROSS_BUILD) $(JOBS)

bench: build
	@scripts/bench $(BUILD)

# The demo needs the programs and the emulated appliance only, so a first run skips compiling the
# test suites and benchmarks.
demo: deps
	@cmake -S . -B $(DEMO_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARN_TESTS=OFF -DTARN_BENCH=OFF \
		$(LAUNCHER) >/dev/null
	@cmake --build $(DEMO_BUILD) -j $(JOBS)
	@scripts/demo $(DEMO_BUILD)

fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=Debug -DTARN_FUZZ=ON \
		-DTARN_SANITIZE=ON -DTARN_TESTS=OFF -DTARN_BENCH=OFF >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@scripts/fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS)

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

format-check:
	@git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

clean:
	rm -rf $(BUILD)
