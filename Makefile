# One entry point. Each target first installs what is missing (tools/setup.sh).
# Build trees are CMake presets (CMakePresets.json); ctest labels: unit, tsan, smoke, e2e, soak.
# make check            the quick loop: native unit tests (sanitizers, ThreadSanitizer), Windows unit
#                       tests and the end-to-end smoke cases
# make run              the service demo under Wine, on the release build and the stand-in engine,
#                       with a line per build tree (its log in the tree); make run ARGS=...
#                       runs that trellium.exe with ARGS
# make test             every test: native (sanitizers, ThreadSanitizer), Windows unit, end-to-end,
#                       and a fuzz smoke pass (FUZZ_SMOKE_SECONDS per harness, all cores)
# make test-native      the native unit tests alone
# make test-win         the Windows unit and end-to-end tests alone
# make build            both builds
# make fuzz             each fuzz harness for FUZZ_SECONDS (default 60)
# make fuzz-long        each fuzz harness for 10 minutes, as many at a time as there are cores
# make bench            start-up, control, service (and its floor), memory, configuration-load
#                       figures and the sizes of the exe and its pdb
#                       (BENCH_ROUNDS rounds each); prints a table and writes it into
#                       docs/benchmarks.md, never fails on a number
# make dist             the release zip, its installer package and their SHA256SUMS in
#                       build/release/dist/, after the package's end-to-end test;
#                       ENGINE_DLL=path puts that engine into the installer package;
#                       SIGN_CERT=cert.pem SIGN_KEY=key.pem sign the exe and the package
#                       (SIGN_TIMESTAMP_URL: an RFC 3161 time stamp; SIGN_PASSWORD_FILE)
# make soak             SOAK_CYCLES (default 100) service lives in a row under Wine, each
#                       checked, in a fresh prefix; a line per life and a summary

ARGS ?=
FUZZ_SECONDS ?= 60
FUZZ_SMOKE_SECONDS ?= 20
FUZZ_LONG_SECONDS ?= 600
FUZZ_PARALLEL ?= 1
BENCH_ROUNDS ?= 25
SOAK_CYCLES ?= 100
ENGINE_DLL ?=
SIGN_CERT ?=
SIGN_KEY ?=
SIGN_TIMESTAMP_URL ?=
SIGN_PASSWORD_FILE ?=
JOBS ?= $(shell nproc)
WIN := build/win64
NATIVE := build/native
TSAN := build/tsan
FUZZ := build/fuzz
BENCH_WIN := build/bench
BENCH_NATIVE := build/bench-native
DIST := build/release

# Configures a preset's tree the first time; later builds configure again by
# themselves when a CMake file changes.
configure = test -f $(2)/build.ninja || cmake --preset $(1)

.PHONY: setup build build-win build-win-debug build-native build-tsan run check test test-native test-win fuzz fuzz-long bench dist soak clean

setup:
	@bash tools/setup.sh

build: build-win build-native build-tsan

# The Debug build's tests compare its call stacks with those of trellium.exe
# built optimised, as the release zip ships it; only that program is built there.
build-win: build-win-debug
	@$(call configure,win-release,$(DIST))
	@cmake --build --preset win-release -j $(JOBS)

build-win-debug: setup
	@$(call configure,win-debug,$(WIN))
	@cmake --build --preset win-debug -j $(JOBS)

build-native: setup
	@$(call configure,native,$(NATIVE))
	@cmake --build --preset native -j $(JOBS)

# The concurrent code's tests again, under ThreadSanitizer.
build-tsan: setup
	@$(call configure,tsan,$(TSAN))
	@cmake --build --preset tsan -j $(JOBS)

run: setup
	@bash tools/build_quietly.sh dist win-release $(DIST)
	@if [ -n "$(ARGS)" ]; then bash tools/run.sh $(ARGS); else bash tools/demo.sh; fi

check: build-win-debug build-native build-tsan
	@ctest --preset native -j $(JOBS)
	@ctest --preset tsan -j $(JOBS)
	@ctest --preset check -j $(JOBS)

test: build
	@ctest --preset native -j $(JOBS)
	@ctest --preset tsan -j $(JOBS)
	@ctest --preset win-debug -j $(JOBS)
	@$(MAKE) --no-print-directory fuzz FUZZ_SECONDS=$(FUZZ_SMOKE_SECONDS) FUZZ_PARALLEL=$(JOBS)

test-native: build-native build-tsan
	@ctest --preset native -j $(JOBS)
	@ctest --preset tsan -j $(JOBS)

test-win: build-win
	@ctest --preset win-debug -j $(JOBS)

fuzz: setup
	@$(call configure,fuzz,$(FUZZ))
	@cmake --build --preset fuzz -j $(JOBS)
	@bash tools/fuzz.sh $(FUZZ) $(FUZZ_SECONDS) $(FUZZ_PARALLEL)

fuzz-long:
	@$(MAKE) --no-print-directory fuzz FUZZ_SECONDS=$(FUZZ_LONG_SECONDS) FUZZ_PARALLEL=$(JOBS)

# Measured as shipped: optimised, with the debug information that call stacks need.
bench: setup
	@$(call configure,bench,$(BENCH_WIN))
	@cmake --build --preset bench -j $(JOBS)
	@$(call configure,bench-native,$(BENCH_NATIVE))
	@cmake --build --preset bench-native -j $(JOBS)
	@python3 bench/run_bench.py $(BENCH_WIN) $(BENCH_NATIVE) --rounds $(BENCH_ROUNDS) --output $(BENCH_WIN)/results.md --page docs/benchmarks.md

# Shipped optimised, with trellium.pdb beside trellium.exe for the names in call stacks; packed
# only once the package's own end-to-end test has passed on this very build.
dist: setup
	@$(call configure,win-release,$(DIST))
	@cmake --build --preset dist -j $(JOBS)
	@ctest --preset dist
	@ENGINE_DLL="$(ENGINE_DLL)" SIGN_CERT="$(SIGN_CERT)" SIGN_KEY="$(SIGN_KEY)" \
	  SIGN_TIMESTAMP_URL="$(SIGN_TIMESTAMP_URL)" SIGN_PASSWORD_FILE="$(SIGN_PASSWORD_FILE)" \
	  bash tools/dist.sh $(DIST)/bin $(DIST)/dist

soak: build-win
	@bash tests/soak/run.sh $(WIN) $(SOAK_CYCLES)

clean:
	rm -rf $(WIN) $(NATIVE) $(TSAN) $(FUZZ) $(BENCH_WIN) $(BENCH_NATIVE) $(DIST)
