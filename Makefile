# make        the door alone, optimised, in build/ (needs only CMake and a C++20 compiler)
# make play   the door in local mode in play/
# make test   everything, warnings as errors, in build-test/, then every test
# make web    the web page in build-web/site; make web-play plays it in a browser
# make install, make uninstall, make deb, make asan, make bench, make fuzz, make clean: see the README.
BUILD ?= build
TEST_BUILD ?= build-test
ASAN_BUILD ?= build-asan
BENCH_BUILD ?= build-bench
FUZZ_BUILD ?= build-fuzz
DEB_BUILD ?= build-deb
WEB_BUILD ?= build-web
WEB_PORT ?= 8023
DOOR_PORT ?= 2324
MAKEFLAGS += --no-print-directory
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
PREFIX ?= /usr/local
DESTDIR ?=

# Each folder keeps its own options, so switching targets never rebuilds another's objects.
DOOR_FLAGS = -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGW_TESTS=OFF -DGW_BENCH=OFF -DGW_WERROR=OFF
TEST_FLAGS = -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGW_TESTS=ON -DGW_BENCH=AUTO -DGW_WERROR=ON
ASAN_FLAGS = -DCMAKE_BUILD_TYPE=Debug -DGW_TESTS=ON -DGW_BENCH=OFF -DGW_WERROR=ON -DGW_SANITIZE=ON
BENCH_FLAGS = -DCMAKE_BUILD_TYPE=Release -DGW_TESTS=OFF -DGW_BENCH=ON -DGW_WERROR=OFF

# A sanitizer finding in the door started by an end-to-end test lands in a file, since that
# test may not show the door's stderr; any such file fails make asan.
SANITIZER_LOG = $(CURDIR)/$(ASAN_BUILD)/sanitizer
ASAN_ENV = ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:log_path=$(SANITIZER_LOG) \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:log_path=$(SANITIZER_LOG)

.PHONY: all door play play-folder web web-play test install uninstall deb asan bench fuzz clean

all: door

door:
	@scripts/ensure-deps door
	@cmake -S . -B $(BUILD) $(DOOR_FLAGS) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target gallopwinds

# Local mode in a play folder made from the bundled board.cfg and pictures.
play: door play-folder
	cd play && "$(abspath $(BUILD))/gallopwinds"

play-folder:
	@mkdir -p play
	@cp -n assets/board.cfg play/ 2>/dev/null || true
	@cp assets/pony2.ANS assets/pony2.ASC play/ 2>/dev/null || true

# The web page and the xterm.js files it loads, which npm fetches (see the README).
web:
	@scripts/ensure-deps web
	web/build-site $(WEB_BUILD)/site

# The page served by websockify and the door behind it on loopback ports, until Ctrl-C.
web-play: door web play-folder
	@web/play "$(abspath $(BUILD))/gallopwinds" play $(WEB_BUILD)/site $(WEB_PORT) $(DOOR_PORT)

test:
	@scripts/ensure-deps test
	@cmake -S . -B $(TEST_BUILD) $(TEST_FLAGS) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(TEST_BUILD) -j $(JOBS)
	ctest --test-dir $(TEST_BUILD) --output-on-failure -j $(JOBS)

# A page built by make web goes along; installing it needs no npm.
install: door
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --strip --prefix "$(PREFIX)"

# Removes what make install put with the same PREFIX and DESTDIR.
uninstall: door
	@DESTDIR="$(DESTDIR)" scripts/uninstall cmake $(BUILD) "$(PREFIX)"

# The Debian package, built from a copy of the checkout so that dpkg-buildpackage writes
# nothing outside it; the .deb lands in $(DEB_BUILD)/.
deb:
	@scripts/ensure-deps deb
	rm -rf $(DEB_BUILD) && mkdir -p $(DEB_BUILD)/gallopwinds
	tar -c --exclude-vcs --exclude=./build --exclude='./build-*' --exclude=./play --exclude=./web/node_modules -f - . \
		| tar -x -C $(DEB_BUILD)/gallopwinds
	cd $(DEB_BUILD)/gallopwinds && DEB_BUILD_OPTIONS="parallel=$(JOBS)" dpkg-buildpackage -us -uc -b
	lintian --fail-on error $(DEB_BUILD)/*.changes

asan:
	@scripts/ensure-deps test
	@cmake -S . -B $(ASAN_BUILD) $(ASAN_FLAGS) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	@rm -f $(SANITIZER_LOG).*
	$(ASAN_ENV) ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS); status=$$?; \
	for f in $(SANITIZER_LOG).*; do [ -e "$$f" ] || continue; echo "== $$f"; cat "$$f"; status=1; done; \
	exit $$status

bench:
	@scripts/ensure-deps bench
	@cmake -S . -B $(BENCH_BUILD) $(BENCH_FLAGS) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	@bench/run $(BENCH_BUILD)

fuzz:
	@scripts/ensure-deps fuzz
	@cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DGW_FUZZ=ON -DGW_TESTS=OFF -DGW_BENCH=OFF >/dev/null
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_targets
	@fuzz/run $(FUZZ_BUILD)

clean:
	rm -rf $(BUILD) $(TEST_BUILD) $(ASAN_BUILD) $(BENCH_BUILD) $(FUZZ_BUILD) build-*
