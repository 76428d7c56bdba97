# The two set-up commands: `make run` and `make test` (see README.md).
BUILD ?= build
FUZZ_SECONDS ?= 60
FUZZ_TIMEOUT ?= 10

.PHONY: deps configure build run test fuzz clean

deps:
	tools/install-deps

configure: deps
	cmake -S . -B $(BUILD) -G Ninja

# Everything: the program, its tools, the tests and the benchmarks' targets.
build: configure
	ninja -C $(BUILD)

# Only what the sample run needs: the program and morvexa-protect.
run: configure
	ninja -C $(BUILD) morvexa morvexa-protect
	tools/run-sample $(BUILD)

test: build
	tools/run-tests $(BUILD)

fuzz: deps
	FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_TIMEOUT=$(FUZZ_TIMEOUT) tools/run-fuzz

clean:
	rm -rf $(BUILD)
