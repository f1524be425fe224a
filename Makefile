# The two commands a player or developer needs: `make play` and `make test`.
# Both install the Debian packages they need when missing.

BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

BUILD_PKGS = build-essential cmake pkg-config libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev \
  libfontconfig-dev libwayland-dev wayland-protocols libwayland-bin gettext fonts-ipafont-gothic fonts-wqy-microhei fonts-dejavu-core fonts-dejavu-extra fonts-open-sans nlohmann-json3-dev \
  libgtest-dev libbenchmark-dev
TEST_PKGS = xvfb xdotool openbox wmctrl imagemagick xfonts-base x11-utils desktop-file-utils appstream man-db librsvg2-bin reuse \
  pulseaudio pulseaudio-utils pipewire pipewire-pulse wireplumber dbus-daemon weston xwayland mutter icewm fluxbox \
  $(DEB_PKGS)

.PHONY: all play test check build deps test-deps assets clean bench fuzz deb screenshots web serve-web web-test

# The same tests again under AddressSanitizer and UndefinedBehaviorSanitizer;
# any report fails the run. Leaks that fontconfig and D-Bus keep for the
# life of the process are listed (with the reason) in tools/lsan.supp.
ASAN_BUILD ?= build-asan
SANITIZER_ENV = ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1 \
  LSAN_OPTIONS=suppressions=$(CURDIR)/tools/lsan.supp:print_suppressions=0 \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

all: build

deps:
	@bash tools/ensure-packages.sh $(BUILD_PKGS)

test-deps:
	@bash tools/ensure-packages.sh $(BUILD_PKGS) $(TEST_PKGS)

$(BUILD)/Makefile: CMakeLists.txt
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON

build: deps $(BUILD)/Makefile
	cmake --build $(BUILD) -j $(JOBS)

play: build
	./$(BUILD)/kel

test: test-deps $(BUILD)/Makefile $(ASAN_BUILD)/Makefile
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory web-test

# The quick inner loop: the unit and scripted tests of $(BUILD), the slow
# ones left out; a few seconds. Every test must carry a label.
check: deps $(BUILD)/Makefile
	cmake --build $(BUILD) -j $(JOBS)
	@cd $(BUILD) && if ctest -N -LE . | grep -q 'Test *#'; then \
	  echo "tests without a label:"; ctest -N -LE . | grep 'Test *#'; exit 1; fi
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -L '^(unit|script)$$'

$(ASAN_BUILD)/Makefile: CMakeLists.txt
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKEL_SANITIZE=ON -DBUILD_TESTING=ON

# Benchmarks and the real-window figures (docs/performance.md); timings
# live here, never in `make test`.
BENCH_BUILD ?= build-bench
BENCH_PKGS = sgt-puzzles time
bench: test-deps
	@bash tools/ensure-packages.sh $(BENCH_PKGS)
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DKEL_BUILD_BENCH=ON
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target kel kel-bench kel-bare-sdl kel-bare-sdl-nocompose kel-first-frame
	bash bench/run-all.sh $(BENCH_BUILD)

# Memory over long sessions (docs/performance.md): 1 and 10 hours of
# virtual play, then MEMORY_MINUTES of the real window animating.
MEMORY_MINUTES ?= 10
.PHONY: bench-memory
bench-memory: test-deps
	@bash tools/ensure-packages.sh $(BENCH_PKGS)
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DKEL_BUILD_BENCH=ON
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target kel kel-script
	bash bench/memory.sh $(BENCH_BUILD) $(MEMORY_MINUTES)

# libFuzzer with clang, every target FUZZ_SECONDS long (docs/reliability.md).
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_PKGS = clang libclang-rt-14-dev
fuzz: deps
	@bash tools/ensure-packages.sh $(FUZZ_PKGS)
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKEL_FUZZ=ON -DKEL_SANITIZE=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target kel-fuzz-all
	bash fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

assets:
	bash tools/make-assets.sh

# The Debian package, built from a scratch copy of the tree so the tree
# stays clean: $(DEB_OUT)/kel_0.91-1_amd64.deb, then lintian's verdict.
DEB_OUT ?= build-deb
DEB_PKGS = debhelper dpkg-dev lintian
deb: deps
	@bash tools/ensure-packages.sh $(DEB_PKGS)
	bash tools/make-deb.sh "$(CURDIR)" "$(DEB_OUT)" $(JOBS)
	lintian --fail-on error,warning "$(DEB_OUT)"/kel_*.deb

# The screenshots in docs/: the listing's two at 760 x 780 from the doubled
# window, and kel-script's screens and animation strips.
screenshots: test-deps $(BUILD)/Makefile
	cmake --build $(BUILD) -j $(JOBS) --target kel kel-script
	bash tools/make-screenshots.sh $(BUILD)
	python3 tools/make-screenshots.py $(BUILD)

# Kel in the browser: $(WEB_BUILD)/kel.html, kel.js and kel.wasm, built by
# Debian's emscripten. The glyph atlas and the embedded assets come from the
# desktop build's host tools. Emscripten finds its JavaScript parser there
# only through NODE_PATH.
WEB_BUILD ?= build-web
WEB_PKGS = emscripten node-acorn nodejs chromium firefox-esr libharfbuzz-dev libfreetype-dev
WEB_ENV = NODE_PATH=/usr/share/nodejs
web: deps $(BUILD)/Makefile
	@bash tools/ensure-packages.sh $(WEB_PKGS)
	cmake --build $(BUILD) -j $(JOBS) --target kel-embed kel-text-atlas
	$(WEB_ENV) emcmake cmake -S web -B $(WEB_BUILD) -DKEL_HOST_BUILD=$(CURDIR)/$(BUILD) >/dev/null
	$(WEB_ENV) cmake --build $(WEB_BUILD) -j $(JOBS)

# Serves the page on 127.0.0.1 only, under the policy docs/web.md gives.
WEB_PORT ?= 8019
serve-web: web
	node web/serve.mjs $(WEB_BUILD) $(WEB_PORT)

# The browser tests' npm packages, as the lock file pins them; npm itself
# comes with Debian's nodejs or its npm package.
web/node_modules/.package-lock.json: web/package.json web/package-lock.json
	@command -v npm >/dev/null || bash tools/ensure-packages.sh npm
	cd web && npm ci --no-audit --no-fund
# In chromium and firefox-esr (KEL_BROWSERS="chromium" for one).
web-test: web web/node_modules/.package-lock.json $(BUILD)/Makefile
	cmake --build $(BUILD) -j $(JOBS) --target kel-script kel-web-test-save
	KEL_WEB_BUILD=$(CURDIR)/$(WEB_BUILD) KEL_SCRIPT=$(CURDIR)/$(BUILD)/kel-script \
	  node --test $$(node --test-concurrency=1 -e 0 2>/dev/null && echo --test-concurrency=1) web/tests/

# The README's picture of the page.
.PHONY: web-screenshot
web-screenshot: web web/node_modules/.package-lock.json
	node web/screenshot.mjs $(WEB_BUILD) docs/web-page.png

# The browser build's size and speed (docs/performance.md).
.PHONY: bench-web
bench-web: web web/node_modules/.package-lock.json
	KEL_WEB_BUILD=$(CURDIR)/$(WEB_BUILD) node web/bench/bench.mjs

clean:
	rm -rf $(BUILD) $(DEB_OUT) $(WEB_BUILD)

# A system-wide install, as a package would make it: `make install
# DESTDIR=/tmp/stage PREFIX=/usr` stages it; `make uninstall` with the same
# variables removes exactly those files. Records then live in
# ~/.local/share/kel/, since the program's folder is not the player's.
PREFIX ?= /usr/local
.PHONY: install uninstall
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

uninstall: $(BUILD)/Makefile
	DESTDIR="$(DESTDIR)" cmake -DPREFIX="$(PREFIX)" -DLIST=$(BUILD)/install-files.txt -P data/uninstall.cmake
