# The two commands a player or developer needs: `make play` and `make test`.
# Both install the Debian packages they need when missing.

BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

BUILD_PKGS = build-essential cmake pkg-config libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev \
  libfontconfig-dev fonts-ipafont-gothic fonts-dejavu-core fonts-dejavu-extra fonts-urw-base35 nlohmann-json3-dev \
  libgtest-dev libbenchmark-dev
TEST_PKGS = xvfb xdotool imagemagick xfonts-base x11-utils desktop-file-utils appstream man-db

.PHONY: all play test build deps test-deps assets clean

all: build

deps:
	@bash tools/ensure-packages.sh $(BUILD_PKGS)

test-deps:
	@bash tools/ensure-packages.sh $(BUILD_PKGS) $(TEST_PKGS)

$(BUILD)/Makefile: CMakeLists.txt
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/Makefile
	cmake --build $(BUILD) -j $(JOBS)

play: build
	./$(BUILD)/kel

test: test-deps $(BUILD)/Makefile
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

assets:
	bash tools/make-assets.sh

clean:
	rm -rf $(BUILD)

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
