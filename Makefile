BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all deps configure test play bench fuzz clean

all: configure
	cmake --build $(BUILD) -j $(JOBS)

deps:
	@scripts/ensure-deps

configure: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

test: all
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# Local mode in a fresh play folder made from the bundled board.cfg and pictures.
play: all
	@mkdir -p play
	@cp -n assets/board.cfg play/ 2>/dev/null || true
	@cp assets/pony2.ANS assets/pony2.ASC play/ 2>/dev/null || true
	cd play && ../$(BUILD)/gallopwinds

bench: all
	@for b in $(BUILD)/bench_*; do [ -x "$$b" ] && "$$b"; done

fuzz:
	@scripts/ensure-deps clang
	cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DGW_FUZZ=ON >/dev/null
	cmake --build build-fuzz -j $(JOBS) --target fuzz_targets
	@fuzz/run build-fuzz

clean:
	rm -rf $(BUILD) build-fuzz
