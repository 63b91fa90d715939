# Sonoprobe: the two commands a user needs are `make run` and `make test`.
# Both first install the Debian packages the build needs when any is missing.

BUILD      ?= build
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=

# Debian packages the build, the tests and the program need.
DEB_PACKAGES := $(shell grep -v '^\#' tools/deb-packages.txt)

.PHONY: all configure build run test bench deps fuzz clean install deb

all: build

deps:
	@missing=""; for p in $(DEB_PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing Debian packages:$$missing"; \
	  if [ "$$(id -u)" = 0 ]; then SUDO=""; else SUDO="sudo"; fi; \
	  $$SUDO apt-get update -qq && DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq $$missing >/dev/null \
	    || { echo "Could not install:$$missing" >&2; exit 1; }; \
	fi

# CMake runs again whenever the tree has no build system: a configure that failed (a library
# missing) leaves a cache but no Makefile, and the next make after the fix must not trip on it.
# A failure names the Debian packages that are missing.
configure:
	@if [ ! -f $(BUILD)/Makefile ] && [ ! -f $(BUILD)/build.ninja ]; then \
	  cmake -S . -B $(BUILD) $(CMAKE_ARGS) || { \
	    missing="$$(tools/missing-packages.sh)"; echo >&2; \
	    if [ -n "$$missing" ]; then \
	      echo "The build needs these Debian packages, which are missing: $$missing" >&2; \
	    else \
	      echo "CMake could not set up the build (above)." >&2; \
	    fi; \
	    echo "'make deps' installs what the build needs; 'make run' and 'make test' install it too." >&2; \
	    exit 1; }; \
	fi

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Each builds only what it runs.
run: deps configure
	cmake --build $(BUILD) -j $(JOBS) --target sonoprobe
	./$(BUILD)/sonoprobe

# The runs on the real clock against real servers (label realtime) go last, and one that fails
# gets a second run: a busy machine can break a real stream's sound now and then.
test: deps build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -LE realtime
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -L realtime --repeat until-pass:2

# Installs the program, gen2csv, genplot and opl-render with their man pages under PREFIX;
# DESTDIR puts the whole tree below another root (for packaging).
PREFIX ?= /usr/local
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# A Debian package of the programs, their man pages, the desktop entry and the icon, built by
# CPack into BUILD (sonoprobe_<version>_<arch>.deb).
deb: build
	cd $(BUILD) && cpack -G DEB

bench: deps configure
	cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	./$(BUILD)/benchmarks

# libFuzzer targets, built with clang in their own tree and run side by side, each for
# FUZZ_SECONDS (make fuzz FUZZ_SECONDS=600); a run that takes over 10 s counts as a hang. Then
# the random-input test, MONKEY_RUNS runs of each program, under the sanitizers.
FUZZ_SECONDS ?= 60
MONKEY_RUNS  ?= 500
FUZZERS       = $(shell ls tests/fuzz/*.cpp | xargs -n1 basename | sed 's/\.cpp$$//')
fuzz:
	$(MAKE) deps DEB_PACKAGES="$(DEB_PACKAGES) clang"
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -DSONOPROBE_FUZZ=ON -DSONOPROBE_BENCH=OFF \
	  -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link,address,undefined,float-cast-overflow,float-divide-by-zero
	cmake --build build-fuzz -j $(JOBS) --target $(FUZZERS)
	pids=""; for n in $(FUZZERS); do mkdir -p build-fuzz/corpus-$$n; \
	  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ./build-fuzz/$$n -max_total_time=$(FUZZ_SECONDS) -timeout=10 -print_final_stats=1 \
	    -artifact_prefix=build-fuzz/$$n- build-fuzz/corpus-$$n tests/fuzz/corpus/$$n >build-fuzz/$$n.log 2>&1 & \
	  pids="$$pids $$!"; \
	done; failed=0; for p in $$pids; do wait $$p || failed=1; done; \
	for n in $(FUZZERS); do echo "$$n: $$(grep -E '^Done [0-9]+ runs' build-fuzz/$$n.log || tail -3 build-fuzz/$$n.log)"; done; \
	test $$failed = 0
	$(MAKE) build BUILD=build-asan CMAKE_ARGS="-DSONOPROBE_SANITIZE=ON -DSONOPROBE_BENCH=OFF"
	cd build-asan && MONKEY_RUNS=$(MONKEY_RUNS) ./unit_tests --gtest_filter='Monkey.*'

clean:
	rm -rf $(BUILD) build-asan build-fuzz

# ---- The web build (host/web/, README "In the browser") ----
# Emscripten from Debian (its node modules are under /usr/share/nodejs); the browser tests drive
# Debian's chromium with puppeteer-core (tests/web/package-lock.json). Nothing downloads a browser.
WEB_BUILD    ?= build-web
WEB_PACKAGES := $(shell grep -v '^\#' tools/web-packages.txt)
WEB_PORT     ?= 8640
export NODE_PATH ?= /usr/share/nodejs
.PHONY: web web-deps web-test web-serve
web-deps:
	$(MAKE) deps DEB_PACKAGES="$(WEB_PACKAGES) $$(command -v npm >/dev/null || echo npm)"
	cd tests/web && { [ -d node_modules/puppeteer-core ] || PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund; }

web: web-deps
	@[ -f $(WEB_BUILD)/Makefile ] || emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(WEB_BUILD) -j $(JOBS)

# The native program takes the reference screenshots and register logs the page must match.
web-test: web build
	node tests/web/run.mjs $(WEB_BUILD)/web $(BUILD)

# The page on 127.0.0.1 only, with the cross-origin isolation headers.
web-serve: web
	node tests/web/serve.mjs $(WEB_BUILD)/web $(WEB_PORT)
