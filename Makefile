# The two commands: `make run` and `make test`. Both do all set-up first.
# `make fuzz [FUZZ_SECONDS=60] [FUZZ_TARGET=name] [FUZZ_JOBS=5]` builds the fuzz targets with
# clang in build-fuzz/ and fuzzes each; findings go to fuzz-findings/<target>/.
SANITIZE ?= 0
BUILD_DIR := $(if $(filter 1,$(SANITIZE)),build-san,build)
JOBS := $(shell nproc)
FUZZ_SECONDS ?= 60
FUZZ_TARGET ?=
FUZZ_JOBS ?= 5

.PHONY: setup configure build test run clean fuzz

setup:
	@scripts/setup.sh

configure: setup
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DVELK_SANITIZE=$(if $(filter 1,$(SANITIZE)),ON,OFF) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	@ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

run: build
	$(BUILD_DIR)/sim/velk-sim boot --setup --text

fuzz: setup
	@CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DVELK_FUZZ=ON >/dev/null
	@cmake --build build-fuzz -j $(JOBS) --target fuzz_targets
	@fuzz/run.sh build-fuzz $(FUZZ_SECONDS) "$(FUZZ_TARGET)" $(FUZZ_JOBS)

clean:
	rm -rf build build-san build-fuzz
