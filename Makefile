# One entry point. Each target first installs what is missing (tools/setup.sh).
# make run              the service demo under Wine; make run ARGS=... runs trellium.exe with ARGS
# make test             every test: native (sanitizers), Windows unit, end-to-end,
#                       and a fuzz smoke pass (FUZZ_SMOKE_SECONDS per harness)
# make build            both builds
# make fuzz             each fuzz harness for FUZZ_SECONDS (default 60)
# make fuzz-long        each fuzz harness for 10 minutes, as many at a time as there are cores

ARGS ?=
FUZZ_SECONDS ?= 60
FUZZ_SMOKE_SECONDS ?= 20
FUZZ_LONG_SECONDS ?= 600
FUZZ_PARALLEL ?= 1
JOBS ?= $(shell nproc)
WIN := build/win64
NATIVE := build/native
FUZZ := build/fuzz

.PHONY: setup build build-win build-native run test test-native test-win fuzz fuzz-long clean

setup:
	@bash tools/setup.sh

build: build-win build-native

build-win: setup
	@cmake -S . -B $(WIN) -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Debug >/dev/null
	@cmake --build $(WIN) -j $(JOBS)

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

clean:
	rm -rf $(WIN) $(NATIVE) $(FUZZ)
