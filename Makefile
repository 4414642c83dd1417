# The two commands: `make run` and `make test`. Both do all set-up first.
SANITIZE ?= 0
BUILD_DIR := $(if $(filter 1,$(SANITIZE)),build-san,build)
JOBS := $(shell nproc)

.PHONY: setup configure build test run clean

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

clean:
	rm -rf build build-san
