# make run      installs what building and playing need, builds the game, plays it.
# make test     installs what the tests need, builds, and runs the whole suite.
# make windows  installs what the cross build needs, builds build-windows/Wenderlow.exe,
#               its installer and its portable zip.
# make web      installs what the browser build needs, builds build-web/site/ and
#               build-web/Wenderlow-<version>-web.zip; make serve-web serves the site.
# make, make build   only configure and build; make package builds the .deb.
include cmake/build-folders.mk
WEB_PORT ?= 8000
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
# CI sets WERROR=ON: a compiler warning then fails the build.
WERROR ?= OFF

.PHONY: all configure build run windows web serve-web test package bench clean

all: build

# The tests find the other trees where these folders say.
configure:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DWENDERLOW_WERROR=$(WERROR) \
	    -DWENDERLOW_WINDOWS_BUILD_DIR=$(abspath $(WINDOWS_DIR)) -DWENDERLOW_WEB_BUILD_DIR=$(abspath $(WEB_DIR)) \
	    -DWENDERLOW_PACKAGE_DIR=$(abspath $(PACKAGE_DIR))

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The pictures are looked up in files/ below the working folder: play from here.
run:
	@scripts/need-display.sh
	@scripts/install-deps.sh run
	$(MAKE) configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target Project1
	$(BUILD_DIR)/Project1

# $(WINDOWS_DIR)/Wenderlow.exe and the programs its tests run under Wine,
# built by mingw-w64 with cmake/mingw-w64-x86_64.cmake. Its embedded pictures
# are rendered from art/ by Qt's SVG renderer, and its fonts are cut down by
# fontTools: both run only on this machine, so the host tree makes them (its
# art and embedded-fonts targets) and the cross build is handed their folders.
# The two builds then embed the very same files.
windows:
	@scripts/install-deps.sh windows
	$(MAKE) configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target art embedded-fonts
	cmake -S . -B $(WINDOWS_DIR) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	    -DCMAKE_BUILD_TYPE=Release -DWENDERLOW_WERROR=$(WERROR) \
	    -DWENDERLOW_HOST_ART_DIR=$(abspath $(BUILD_DIR))/art \
	    -DWENDERLOW_HOST_FONT_DIR=$(abspath $(BUILD_DIR))/fonts
	cmake --build $(WINDOWS_DIR) -j $(JOBS)

# $(WEB_DIR)/site/ and its zip, built by Debian's Emscripten. As for the
# Windows build, the pictures and fonts come from the host tree. Emscripten's
# JavaScript optimiser needs Debian's Node modules (acorn) on its path.
web:
	@scripts/install-deps.sh web
	$(MAKE) configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target art embedded-fonts
	emcmake cmake -S . -B $(WEB_DIR) -DCMAKE_BUILD_TYPE=Release -DWENDERLOW_WERROR=$(WERROR) \
	    -DWENDERLOW_HOST_ART_DIR=$(abspath $(BUILD_DIR))/art \
	    -DWENDERLOW_HOST_FONT_DIR=$(abspath $(BUILD_DIR))/fonts
	NODE_PATH=/usr/share/nodejs cmake --build $(WEB_DIR) -j $(JOBS)

# Serves $(WEB_DIR)/site on 127.0.0.1 and prints its address (WEB_PORT=0:
# any free port).
serve-web:
	/usr/bin/python3 backends/web/serve.py --port $(WEB_PORT) $(WEB_DIR)/site

# The whole suite, the package's checks among it; then the in-process suite
# and the real-window play-through again, built with AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan), and a minute of fuzzing picture
# loading (build-fuzz). Any sanitizer report or fuzzer crash fails the run.
test:
	@scripts/install-deps.sh test
	$(MAKE) build
	$(MAKE) windows
	$(MAKE) web
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)
	JOBS=$(JOBS) sanitize/run-tests.sh
	JOBS=$(JOBS) fuzz/run-fuzz.sh

# $(PACKAGE_DIR)/wenderlow_<version>_<arch>.deb, built by debhelper in
# $(PACKAGE_DIR)/tree. `scripts/install-deps.sh package` installs what it needs.
# As dpkg-buildpackage would, tell debhelper that debian/control asks for no
# root (Rules-Requires-Root): the files get root as owner without fakeroot.
package:
	dpkg-checkbuilddeps
	DEB_RULES_REQUIRES_ROOT=no DEB_BUILD_OPTIONS="parallel=$(JOBS) $(DEB_BUILD_OPTIONS)" \
	    PACKAGE_DIR=$(PACKAGE_DIR) debian/rules binary

# Figures measured side by side in one run, from a Release build, the
# Windows figures under Wine and the browser build's in Chromium.
bench:
	@scripts/install-deps.sh test
	$(MAKE) windows
	$(MAKE) web
	cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
	    -DWENDERLOW_BENCH_WINDOWS_DIR=$(abspath $(WINDOWS_DIR))
	WENDERLOW_BENCH_WEB_SITE=$(abspath $(WEB_DIR))/site cmake --build build-release -j $(JOBS) --target run-bench

clean:
	rm -rf $(BUILD_DIR) build-*
	if command -v dh >/dev/null; then debian/rules clean; fi
