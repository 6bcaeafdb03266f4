# make run   installs what is missing, builds, and plays the game.
# make test  installs what is missing, builds, and runs the whole suite.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run test bench clean

all: build

deps:
	@scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The pictures are looked up in files/ below the working folder: play from here.
run: build
	$(BUILD_DIR)/Project1

# The whole suite; then the in-process suite and the real-window play-through
# again, built with AddressSanitizer and UndefinedBehaviorSanitizer
# (build-asan), and a minute of fuzzing picture loading (build-fuzz). Any
# sanitizer report or fuzzer crash fails the run.
test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)
	JOBS=$(JOBS) sanitize/run-tests.sh
	JOBS=$(JOBS) fuzz/run-fuzz.sh

# Figures measured side by side in one run, from a Release build.
bench: deps
	cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
	cmake --build build-release -j $(JOBS) --target run-bench

clean:
	rm -rf $(BUILD_DIR) build-*
