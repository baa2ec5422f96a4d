# The two set-up commands: `make run` builds and starts Nivordo, `make test` builds it and runs every test.
PRESET ?= dev
BUILD  := build
JOBS   ?= $(shell nproc)

.PHONY: run test configure deps test-deps test-asan fuzz

# The program alone: its languages and word lists are copied beside it when configuring.
run: deps configure
	cmake --build --preset $(PRESET) -j $(JOBS) --target nivordo
	$(BUILD)/nivordo

test: test-deps configure
	cmake --build --preset $(PRESET) -j $(JOBS)
	ctest --preset $(PRESET) -j $(JOBS)

configure:
	cmake --preset $(PRESET)

# Every test again, built with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan;
# any report fails the test that made it (options in the asan test preset).
test-asan: test-deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

# The libFuzzer targets in build-fuzz, FUZZ_SECONDS (60) each.
fuzz:
	fuzz/run

deps:
	scripts/install-deps

test-deps:
	scripts/install-deps --test
