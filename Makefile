# The two set-up commands: `make run` builds and starts Nivordo, `make test` builds it and runs every test.
PRESET ?= dev
JOBS   ?= $(shell nproc)

.PHONY: run test configure deps test-deps test-asan fuzz

# The program alone, optimised, in build-run: its languages are copied beside it when
# configuring, its word lists only when missing there, so that deleted words stay deleted. A
# newer compiler's warnings stay warnings here, so that they never stop a first run; the tests
# (dev preset, CI) treat them as errors.
run: deps
	cmake --preset run
	cmake --build --preset run -j $(JOBS) --target nivordo
	build-run/nivordo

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
