# The two commands a user needs: `make play` and `make test`. Both set up what is missing.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all deps configure build play test bench check-hard fuzz

all: build

deps:
	@tools/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

play: build
	@tools/play.sh $(BUILD)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

bench: build
	@mkdir -p $(BUILD)/bench
	@for b in $(BUILD)/bench-*; do [ -x "$$b" ] && "$$b"; done; true

# The monkey under AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer.
ASAN_BUILD ?= build-asan
MONKEY_EVENTS ?= 2000
MONKEY_LAUNCH_EVENTS ?= 20000
check-hard: deps
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTUNALOO_SANITIZE=ON >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS) --target tunaloo-monkey asset_pack
	@ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		$(ASAN_BUILD)/tunaloo-monkey --events $(MONKEY_EVENTS) --launch-events $(MONKEY_LAUNCH_EVENTS)

# Fuzz every reader of outside data for a bounded time (clang's libFuzzer).
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
fuzz:
	@tools/install-deps.sh fuzz
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTUNALOO_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers
	@tools/run-fuzzers.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)
