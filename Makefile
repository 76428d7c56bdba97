# The two set-up commands: `make run` and `make test` (see README.md).
BUILD ?= build

.PHONY: deps build run test clean

deps:
	tools/install-deps

build: deps
	cmake -S . -B $(BUILD) -G Ninja
	ninja -C $(BUILD)

run: build
	tools/run-sample $(BUILD)

test: build
	tools/run-tests $(BUILD)

clean:
	rm -rf $(BUILD)
