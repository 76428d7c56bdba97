# The set-up commands: `make run`, `make folder` and `make test` (see README.md).
BUILD ?= build
FUZZ_SECONDS ?= 60
FUZZ_TIMEOUT ?= 10

.PHONY: deps configure build run folder test fuzz clean

deps:
	tools/install-deps

configure: deps
	cmake -S . -B $(BUILD) -G Ninja

# Everything: the program, its tools, the tests and the benchmarks' targets.
build: configure
	ninja -C $(BUILD)

# Only what the sample run needs: the program and morvexa-protect. The sample runs in
# $(BUILD)/sample-run/, made afresh each time; the target ends with the program's status.
run: configure
	ninja -C $(BUILD) morvexa morvexa-protect
	tools/run-sample $(BUILD)

# A program folder of one's own in DIR; files that exist there are kept.
ifneq ($(filter folder,$(MAKECMDGOALS)),)
ifeq ($(DIR),)
$(error usage: make folder DIR=/path/to/folder)
endif
endif
folder: configure
	ninja -C $(BUILD) morvexa morvexa-protect
	tools/make-folder "$(DIR)" $(BUILD)

test: build
	tools/run-tests $(BUILD)

fuzz: deps
	FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_TIMEOUT=$(FUZZ_TIMEOUT) tools/run-fuzz

clean:
	rm -rf $(BUILD)
