# Kestrum: the two commands a newcomer needs are `make demo` and `make test`.
BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc)

.PHONY: all deps configure build demo test test-nosimd sanitize fuzz tsan clang bench clean package install uninstall format format-check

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

# The window tests wait on screenshots; on a loaded machine one may miss a
# deadline, so a failed test gets one more run (a real fault fails twice).
test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600 --repeat until-pass:2

# Every test again under AddressSanitizer + UBSan (Debug) in build-asan; the
# desktop end-to-end runs (e2e_desktop*) are left to `make test`, their timing
# waits are tuned for optimised builds, and so is the package check (it ships
# optimised builds).
SAN_BUILD ?= build-asan
sanitize: deps
	cmake -S . -B $(SAN_BUILD) -G Ninja -DKESTRUM_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DKESTRUM_BUILD_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(SAN_BUILD) -j $(JOBS)
	cd $(SAN_BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 900 --repeat until-pass:2 -E '^e2e_(desktop.*|package)$$'

# The whole tree compiled with clang in build-clang (nothing runs): keeps the
# code portable beyond GCC. Unoptimised and without debug information, the
# quickest full compile.
CLANG_BUILD ?= build-clang
clang: deps
	cmake -S . -B $(CLANG_BUILD) -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=None $(CMAKE_FLAGS)
	cmake --build $(CLANG_BUILD) -j $(JOBS)

# The Debian package build/kestrum_<version>_<arch>.deb (CPack).
package: build
	cd $(BUILD) && cpack -G DEB

# Both programs, their manual pages, the desktop entry, the icon and the
# software-centre record under PREFIX (DESTDIR honoured); uninstall removes
# exactly what install puts there.
PREFIX ?= /usr/local
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(abspath $(PREFIX))"

uninstall: build
	DESTDIR="$(DESTDIR)" tools/package/uninstall.sh $(BUILD) "$(abspath $(PREFIX))"

# libFuzzer targets (clang, ASan + UBSan; tests/fuzz) built in build-fuzz and
# each run for FUZZ_SECONDS; findings are kept under tests/fuzz/regressions/
# and fail the run (tools/run-fuzzers). The scalar image kernels are fuzzed
# (KESTRUM_NO_SIMD): the AVX2 file's target pragma is GCC's.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
# FUZZ_TARGETS (default: every target) names the ones to run, e.g. "png tiff".
fuzz: deps
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DKESTRUM_FUZZ=ON -DKESTRUM_NO_SIMD=ON -DCMAKE_C_COMPILER=clang \
	  -DCMAKE_CXX_COMPILER=clang++ -DKESTRUM_BUILD_BENCH=OFF -DKESTRUM_BUILD_GUI=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers
	FUZZ_SECONDS=$(FUZZ_SECONDS) tools/run-fuzzers $(FUZZ_BUILD) $(FUZZ_TARGETS)

# The threaded parts once under ThreadSanitizer in build-tsan: the update
# check's worker and its downloads, the thread handle, the per-pixel workers
# of resampling, mip chain and conversion, the streamed normal-map rows and the
# preview workers.
TSAN_BUILD ?= build-tsan
TSAN_TESTS ?= ^(ZtThread|ZtTexture|ZtMipMaps|ZtDepth2Normal|ZtHemisphere|Renderer|NormalRows|PreviewPixels|NetFetch|UpdateTest)\.
tsan: deps
	cmake -S . -B $(TSAN_BUILD) -G Ninja -DKESTRUM_TSAN=ON -DKESTRUM_BUILD_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target test_core test_renderer test_platform test_app
	cd $(TSAN_BUILD) && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$(CURDIR)/tests/tsan.supp" \
	  ctest --output-on-failure -j $(JOBS) --timeout 900 -R '$(TSAN_TESTS)'

# The image core's and the renderer's tests once more with the scalar code
# alone (no vector kernels), in build-nosimd; only those libraries and their
# tests are built.
NOSIMD_BUILD ?= build-nosimd
test-nosimd: deps
	cmake -S . -B $(NOSIMD_BUILD) -G Ninja -DKESTRUM_NO_SIMD=ON -DKESTRUM_BUILD_GUI=OFF -DKESTRUM_BUILD_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(NOSIMD_BUILD) -j $(JOBS) --target test_core test_renderer
	$(NOSIMD_BUILD)/tests/test_core
	$(NOSIMD_BUILD)/tests/test_renderer

# Formatting with .clang-format (clang-format 14): `format` rewrites every C++
# source in place, `format-check` changes nothing and fails listing the files
# that are not formatted. Hand-laid tables sit between clang-format off/on.
CLANG_FORMAT ?= clang-format-14
FORMAT_DIRS := core renderer viewport rui app math platform cli tests bench tools
FORMAT_FILES = $(shell git ls-files -- $(foreach d,$(FORMAT_DIRS),'$(d)/*.cpp' '$(d)/*.h' '$(d)/*.inc'))
format: deps
	@$(CLANG_FORMAT) -i $(FORMAT_FILES)
format-check: deps
	@bad=$$(for f in $(FORMAT_FILES); do $(CLANG_FORMAT) --dry-run -Werror "$$f" >/dev/null 2>&1 || echo "$$f"; done); \
	if [ -n "$$bad" ]; then echo "not formatted (run make format):"; echo "$$bad" | sed 's/^/  /'; exit 1; fi

bench: build
	$(BUILD)/kestrum_bench --benchmark_counters_tabular=true

clean:
	rm -rf $(BUILD)
