# Kestrum: the two commands a newcomer needs are `make demo` and `make test`.
BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc)

.PHONY: all deps configure build demo test bench clean

all: build

deps:
	@tools/install-deps

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Converts the built-in hemisphere into a normal map and a preview picture.
demo: build
	mkdir -p out && $(BUILD)/kestrum-cli -o out/normal.png --preview-out out/preview.png
	@echo "wrote out/normal.png and out/preview.png"

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

bench: build
	$(BUILD)/kestrum_bench --benchmark_counters_tabular=true

clean:
	rm -rf $(BUILD)
