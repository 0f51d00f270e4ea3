# The commands of the quick start: `make demo`, `make test` and the optional `make web`.
# Everything else is a helper. They install what is missing from Debian (as root), then
# configure, build and test through the presets of CMakePresets.json, each in its own folder.

JOBS      ?= 2
# SDL 1.2 comes either as the classic library or as the compatibility layer over SDL2 (what
# Fedora, Arch and openSUSE ship; Debian packages it too). Either works: an installed layer is
# kept, since the two conflict and asking for the classic one would remove it.
SDL_DEV   := $(shell . ./scripts/lib.sh && installed libsdl1.2-compat-dev && echo libsdl1.2-compat-dev || echo libsdl1.2-dev)
# xvfb, x11-apps (xwd) and xdotool: the tests run the player on a virtual X display.
PACKAGES  := cmake g++ make pkg-config $(SDL_DEV) libsdl-mixer1.2-dev libvorbis-dev \
             libgtest-dev libbenchmark-dev libfreetype-dev fonts-dejavu-core fonts-dejavu-extra libpng-dev \
             ffmpeg clang libclang-rt-14-dev valgrind xvfb x11-apps xdotool
# The arm64 cross build: Debian's aarch64 compiler, the arm64 libraries the core's tests link and
# run with (multiarch), and qemu to run them.
ARM64_PACKAGES := g++-aarch64-linux-gnu qemu-user libgtest-dev:arm64 libpng-dev:arm64 zlib1g-dev:arm64 libstdc++6:arm64

# $(call preset,NAME): configure and build the preset NAME.
preset = cmake --preset $(1) >/dev/null && cmake --build --preset $(1) -j $(JOBS)

.PHONY: all deps build demo test test-release test-plain test-asan test-fuzz test-web test-arm64 web bench \
        bench-web figures-web clean

all: build

deps:
	@. ./scripts/lib.sh && need_packages $(PACKAGES)

build: deps
	$(call preset,release)

demo: build
	./scripts/demo.sh build

# The whole suite: the Release build, the renderer's plain paths, the same tests under ASan and
# UBSan, every fuzz target over its corpus and a few seconds of fuzzing, the browser test, then
# the core's tests on 64-bit ARM.
test: test-release test-plain test-asan test-fuzz test-web test-arm64

test-release: build
	ctest --preset release -j $(JOBS)

# The renderer built with its plain paths only (no SIMD, no shortcuts): its own tests and the
# 3D parts' frames, which must come out the same as with the fast paths.
test-plain: deps
	$(call preset,plain)
	ctest --preset plain -j $(JOBS)

test-asan: deps
	$(call preset,asan)
	ctest --preset asan -j $(JOBS)

test-fuzz: deps
	JOBS=$(JOBS) ./fuzz/run check 3

# The core and its tests (renderer, parts, golden frames) cross-built for 64-bit ARM and run
# under qemu; then, as test-plain does, the renderer's tests and the 3D frames with the plain paths.
test-arm64: deps
	@. ./scripts/lib.sh && need_packages $(ARM64_PACKAGES)
	$(call preset,arm64)
	ctest --preset arm64 -j $(JOBS)
	$(call preset,arm64-plain)
	ctest --preset arm64-plain -j $(JOBS)

# The WebAssembly build (emscripten from Debian) and its test in headless chromium.
web: build
	JOBS=$(JOBS) ./web/build.sh

test-web: web
	./web/test.sh build build-web

# Milliseconds per frame of each part in headless chromium (index.html?bench) beside the native
# bench_parts drawing the same frames from the same pictures: a table, the median of 3 rounds.
bench-web: web
	node web/bench_web.cjs build-web "$$(./web/puppeteer.sh build)" 300 3 build

# The page's transfer size, longest task after the click, time to the first demo frame and CPU
# share playing and hidden, in headless chromium (printed, not judged).
figures-web: web
	node web/figures_web.cjs build-web "$$(./web/puppeteer.sh build)"

bench: build
	@for b in build/bench_*; do echo "== $$b"; $$b --benchmark_repetitions=5 --benchmark_report_aggregates_only=true; done

clean:
	rm -rf build build-plain build-asan build-fuzz build-web build-arm64 build-arm64-plain
