# The two set-up commands: `make run` and `make test` (see README.md).
BUILD ?= build
FUZZ_SECONDS ?= 60
FUZZ_TIMEOUT ?= 10

.PHONY: deps build run test fuzz clean

deps:
	tools/install-deps

build: deps
	cmake -S . -B $(BUILD) -G Ninja
	ninja -C $(BUILD)

run: build
	tools/run-sample $(BUILD)

test: build
	tools/run-tests $(BUILD)

fuzz: deps
	FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_TIMEOUT=$(FUZZ_TIMEOUT) tools/run-fuzz

clean:
	rm -rf $(BUILD)
