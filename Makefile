# make play   install what is missing, build, and start the game in its data directory
# make test   install, build with sanitizers, run every test
# make bench  build optimised and print the benchmark table
# make web    build the browser version into build-web/site/ (a static folder)
# make serve-web  serve build-web/site/ on 127.0.0.1 (PORT=8000; PORT=0: any free port)
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
DATA_DIR ?= $(or $(XDG_DATA_HOME),$(HOME)/.local/share)/zwerpel
MAKEFLAGS += --no-print-directory

.PHONY: play test bench deps build web serve-web clean

deps:
	@./scripts/install-deps.sh

build: deps
	@cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build build -j $(JOBS) --target zwerpel >build/build.log 2>&1 || { cat build/build.log; exit 1; }

play: build
	@if [ ! -d "$(DATA_DIR)" ]; then mkdir -p "$(DATA_DIR)" && cp data/ZWERPEL.HS "$(DATA_DIR)/"; fi
	@cd "$(DATA_DIR)" && exec "$(CURDIR)/build/zwerpel"

test:
	@./scripts/install-deps.sh build test
	cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DZWERPEL_SANITIZE=ON -DZWERPEL_WERROR=ON >/dev/null
	cmake --build build-test -j $(JOBS)
	cd build-test && ctest --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DZWERPEL_BENCH=ON >/dev/null
	cmake --build build-bench -j $(JOBS)
	./bench/run_bench.sh build-bench

web:
	@./scripts/install-deps.sh web
	@mkdir -p build-web
	@emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release >build-web/configure.log 2>&1 || { cat build-web/configure.log; exit 1; }
	@cmake --build build-web -j $(JOBS) >build-web/build.log 2>&1 || { cat build-web/build.log; exit 1; }
	@echo "The browser version is in build-web/site/ (make serve-web serves it)"

PORT ?= 8000
serve-web: web
	@node scripts/serve-web.js build-web/site $(PORT)

clean:
	rm -rf build build-test build-bench build-web
