# The two commands: `make run` and `make test`. Both do all set-up first. The sanitizer build
# (SANITIZE=1) leaves out the PE32+ images and their OVMF runs: they are the normal build's,
# and the host sanitizers do not reach them. Its gallery walks two of the fifteen languages.
# `make fuzz [FUZZ_SECONDS=60] [FUZZ_TARGET=name] [FUZZ_JOBS=5]` builds the fuzz targets with
# clang in build-fuzz/ and fuzzes each; findings go to fuzz-findings/<target>/.
SANITIZE ?= 0
BUILD_DIR := $(if $(filter 1,$(SANITIZE)),build-san,build)
JOBS := $(shell nproc)
# The machine `make run` boots keeps its variables here, so a later run shows what it saved.
RUN_STATE := $(BUILD_DIR)/run-state
FUZZ_SECONDS ?= 60
FUZZ_TARGET ?=
FUZZ_JOBS ?= 5

.PHONY: setup configure build test run clean fuzz

setup:
	@scripts/setup.sh

configure: setup
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DVELK_SANITIZE=$(if $(filter 1,$(SANITIZE)),ON,OFF) \
	  -DVELK_PE_IMAGES=$(if $(filter 1,$(SANITIZE)),OFF,ON) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	@ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS) $(if $(filter 1,$(SANITIZE)),-LE gallery_more_languages)

run: build
	@mkdir -p $(RUN_STATE)
	@echo "velk-sim: machine state in $(abspath $(RUN_STATE)) (delete it for a machine fresh from the factory)"
	$(BUILD_DIR)/sim/velk-sim boot --setup --text --state $(RUN_STATE)

fuzz: setup
	@CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DVELK_FUZZ=ON >/dev/null
	@cmake --build build-fuzz -j $(JOBS) --target fuzz_targets
	@fuzz/run.sh build-fuzz $(FUZZ_SECONDS) "$(FUZZ_TARGET)" $(FUZZ_JOBS)

clean:
	rm -rf build build-san build-fuzz
