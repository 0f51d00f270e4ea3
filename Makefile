# The commands of the quick start: `make demo`, `make test` and the optional `make web`.
# Everything else is a helper. They install what is missing from Debian (as root), configure
# and build in Release.

JOBS      ?= 2
BUILD     ?= build
WEB       ?= build-web
ASAN      ?= build-asan
PLAIN     ?= build-plain
# SDL 1.2 comes either as the classic library or as the compatibility layer over SDL2 (what
# Fedora, Arch and openSUSE ship; Debian packages it too). Either works: an installed layer is
# kept, since the two conflict and asking for the classic one would remove it.
SDL_DEV   := $(shell dpkg-query -W -f='$${Status}' libsdl1.2-compat-dev 2>/dev/null | grep -q "install ok installed" \
               && echo libsdl1.2-compat-dev || echo libsdl1.2-dev)
# xvfb, x11-apps (xwd) and xdotool: the tests run the player on a virtual X display.
PACKAGES  := cmake g++ make pkg-config $(SDL_DEV) libsdl-mixer1.2-dev libvorbis-dev \
             libgtest-dev libbenchmark-dev libfreetype-dev fonts-dejavu-core fonts-dejavu-extra libpng-dev \
             ffmpeg clang libclang-rt-14-dev valgrind xvfb x11-apps xdotool

.PHONY: all deps build demo test test-release test-plain test-asan test-fuzz test-web web bench bench-web figures-web clean

all: build

deps:
	@missing=""; for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "installing Debian packages:$$missing"; \
	  if [ "$$(id -u)" -ne 0 ]; then echo "run as root, or install them yourself:$$missing" >&2; exit 1; fi; \
	  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing >/dev/null; \
	fi

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

demo: build
	./scripts/demo.sh $(BUILD)

# The whole suite: the Release build, then the same tests under ASan and UBSan, then every
# fuzz target over its corpus and a few seconds of fuzzing, then the browser test.
test: test-release test-plain test-asan test-fuzz test-web

test-release: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The renderer built with its plain paths only (no SIMD, no shortcuts): its own tests and the
# 3D parts' frames, which must come out the same as with the fast paths.
test-plain: deps
	cmake -S . -B $(PLAIN) -DCMAKE_BUILD_TYPE=Release -DZOLM_PLAIN_PATHS=ON >/dev/null
	cmake --build $(PLAIN) -j $(JOBS) --target test_gl test_effects3d
	cd $(PLAIN) && ./test_gl && ./test_effects3d

test-asan: deps
	cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZOLM_SANITIZE=ON >/dev/null
	cmake --build $(ASAN) -j $(JOBS)
	cd $(ASAN) && ctest --output-on-failure -j $(JOBS)

test-fuzz: deps
	FUZZ_BUILD=build-fuzz JOBS=$(JOBS) ./fuzz/run check 3

# The WebAssembly build (emscripten from Debian) and its test in headless chromium.
web: build
	./web/build.sh $(BUILD) $(WEB)

test-web: web
	./web/test.sh $(BUILD) $(WEB)

# Milliseconds per frame of each part in headless chromium (index.html?bench).
bench-web: web
	node web/bench_web.cjs $(WEB) "$$(./web/puppeteer.sh $(BUILD))" 300

# The page's transfer size, longest task after the click, time to the first demo frame and CPU
# share playing and hidden, in headless chromium (printed, not judged).
figures-web: web
	node web/figures_web.cjs $(WEB) "$$(./web/puppeteer.sh $(BUILD))"

bench: build
	@for b in $(BUILD)/bench_*; do echo "== $$b"; $$b --benchmark_repetitions=5 --benchmark_report_aggregates_only=true; done

clean:
	rm -rf $(BUILD) $(PLAIN) $(ASAN) $(WEB)
