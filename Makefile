# make play   install what is missing, build, and start the game in its data directory
# make test   install, build with sanitizers, run every test
# make bench  build optimised and print the benchmark table
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
DATA_DIR ?= $(or $(XDG_DATA_HOME),$(HOME)/.local/share)/zwerpel
MAKEFLAGS += --no-print-directory

.PHONY: play test bench deps build clean

deps:
	@./scripts/install-deps.sh

build: deps
	@cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build build -j $(JOBS) --target zwerpel >build/build.log 2>&1 || { cat build/build.log; exit 1; }

play: build
	@if [ ! -d "$(DATA_DIR)" ]; then mkdir -p "$(DATA_DIR)" && cp data/ZWERPEL.HS "$(DATA_DIR)/"; fi
	@cd "$(DATA_DIR)" && exec "$(CURDIR)/build/zwerpel"

test: deps
	cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DZWERPEL_SANITIZE=ON -DZWERPEL_WERROR=ON >/dev/null
	cmake --build build-test -j $(JOBS)
	cd build-test && ctest --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DZWERPEL_BENCH=ON >/dev/null
	cmake --build build-bench -j $(JOBS)
	./bench/run_bench.sh build-bench

clean:
	rm -rf build build-test build-bench
