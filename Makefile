# One entry point. Each target first installs what is missing (tools/setup.sh).
# make run              the service demo under Wine; make run ARGS=... runs trellium.exe with ARGS
# make test             every test: native (sanitizers), Windows unit, end-to-end,
#                       and a fuzz smoke pass (FUZZ_SMOKE_SECONDS per harness)
# make build            both builds
# make fuzz             each fuzz harness for FUZZ_SECONDS (default 60)
# make fuzz-long        each fuzz harness for 10 minutes, as many at a time as there are cores
# make bench            start-up, control, service, memory and configuration-load figures
#                       (BENCH_ROUNDS rounds each); prints a table, never fails on a number
# make dist             the release zip in build/release/dist/, after its end-to-end test
# make soak             SOAK_CYCLES (default 100) service lives in a row under Wine, each
#                       checked, in a fresh prefix; a line per life and a summary

ARGS ?=
FUZZ_SECONDS ?= 60
FUZZ_SMOKE_SECONDS ?= 20
FUZZ_LONG_SECONDS ?= 600
FUZZ_PARALLEL ?= 1
BENCH_ROUNDS ?= 25
SOAK_CYCLES ?= 100
JOBS ?= $(shell nproc)
WIN := build/win64
NATIVE := build/native
FUZZ := build/fuzz
BENCH_WIN := build/bench
BENCH_NATIVE := build/bench-native
DIST := build/release

.PHONY: setup build build-win build-native run test test-native test-win fuzz fuzz-long bench dist soak clean

setup:
	@bash tools/setup.sh

build: build-win build-native

# The Debug build's tests compare its call stacks with those of trellium.exe
# built optimised, as the release zip ships it; only that program is built there.
build-win: setup
	@cmake -S . -B $(WIN) -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Debug \
	  -DTRELLIUM_RELEASE_BIN=$(CURDIR)/$(DIST)/bin >/dev/null
	@cmake --build $(WIN) -j $(JOBS)
	@cmake -S . -B $(DIST) -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(DIST) -j $(JOBS) --target trellium

build-native: setup
	@cmake -S . -B $(NATIVE) -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
	@cmake --build $(NATIVE) -j $(JOBS)

run: build-win
	@if [ -n "$(ARGS)" ]; then bash tools/run.sh $(ARGS); else bash tools/demo.sh; fi

test: build
	@cd $(NATIVE) && ctest --output-on-failure -j $(JOBS)
	@cd $(WIN) && ctest --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory fuzz FUZZ_SECONDS=$(FUZZ_SMOKE_SECONDS)

fuzz: setup
	@cmake -S . -B $(FUZZ) -G Ninja -DTRELLIUM_FUZZ=ON -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 >/dev/null
	@cmake --build $(FUZZ) -j $(JOBS)
	@bash tools/fuzz.sh $(FUZZ) $(FUZZ_SECONDS) $(FUZZ_PARALLEL)

fuzz-long:
	@$(MAKE) --no-print-directory fuzz FUZZ_SECONDS=$(FUZZ_LONG_SECONDS) FUZZ_PARALLEL=$(JOBS)

# Measured as shipped: optimised, with the debug information that call stacks need.
bench: setup
	@cmake -S . -B $(BENCH_WIN) -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRELLIUM_BENCH=ON >/dev/null
	@cmake --build $(BENCH_WIN) -j $(JOBS) --target bench_programs
	@cmake -S . -B $(BENCH_NATIVE) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRELLIUM_BENCH=ON >/dev/null
	@cmake --build $(BENCH_NATIVE) -j $(JOBS)
	@python3 bench/run_bench.py $(BENCH_WIN) $(BENCH_NATIVE) --rounds $(BENCH_ROUNDS) --output $(BENCH_WIN)/results.md

# Shipped optimised, with trellium.pdb beside trellium.exe for the names in call stacks; packed
# only once the package's own end-to-end test has passed on this very build.
dist: setup
	@cmake -S . -B $(DIST) -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(DIST) -j $(JOBS) --target trellium
	@cd $(DIST) && ctest --output-on-failure -R '^e2e\.dist$$'
	@bash tools/dist.sh $(DIST)/bin $(DIST)/dist

soak: build-win
	@bash tests/soak/run.sh $(WIN) $(SOAK_CYCLES)

clean:
	rm -rf $(WIN) $(NATIVE) $(FUZZ) $(BENCH_WIN) $(BENCH_NATIVE) $(DIST)
