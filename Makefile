# The two commands a new machine needs:
#   make run    installs what is missing, builds, and starts the Morvaline app (with no display,
#               it renders a demo of factory sounds to a WAV file instead)
#   make test   installs what is missing, builds, and runs the whole test suite
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure build run test bench clean

all: build

deps:
	@bash scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
		$(BUILD)/morvaline; \
	else \
		echo "No display to open the Morvaline window on: rendering the factory tour to morvaline-demo.wav instead"; \
		$(BUILD)/morv-render --factory --output morvaline-demo.wav; \
	fi

test: build
	@ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure

bench: build
	@$(BUILD)/bench/morv-bench

clean:
	@rm -rf $(BUILD)
