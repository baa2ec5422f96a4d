# The two set-up commands: `make run` builds and starts Nivordo, `make test` builds it and runs every test.
PRESET ?= dev
BUILD  := build
JOBS   ?= $(shell nproc)

.PHONY: run test build deps test-deps

run: deps build
	$(BUILD)/nivordo

test: test-deps build
	ctest --preset $(PRESET) -j $(JOBS)

build:
	cmake --preset $(PRESET)
	cmake --build --preset $(PRESET) -j $(JOBS)

deps:
	scripts/install-deps

test-deps:
	scripts/install-deps --test
