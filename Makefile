# SPDX-License-Identifier: GPL-2.0-or-later
# make play       install what is missing, build, and start the game
# make test       install the test tools too, build with sanitizers, run every test
# make bench      build optimised and print the benchmark table
# make install    build and install under PREFIX (/usr/local), staged in DESTDIR if given
# make uninstall  remove what the last make install put there
# make deb        build the Debian source and binary packages in build-deb/ (DEB_DIR)
# make web        build the browser version into build-web/site/ (a static folder)
# make serve-web  serve build-web/site/ and the world table on 127.0.0.1 with zwerpel-server
#                 (PORT=8000; PORT=0: any free port; the table in build-web/scores.sqlite)
# make format     lay out with clang-format the C++ lines changed since main (BASE=REV: since REV)
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
DESTDIR ?=
DEB_DIR ?= build-deb
MAKEFLAGS += --no-print-directory

.PHONY: help play test bench deps build install uninstall deb web serve-web format clean

# A plain `make` lists the targets (the lines at the top of this file).
help:
	@echo "Gebruik: make DOEL"
	@echo "  make play       installeert wat ontbreekt, bouwt en start het spel"
	@echo "  make test       installeert ook wat de tests nodig hebben, bouwt met sanitizers en draait alle tests"
	@echo "  make bench      bouwt geoptimaliseerd en toont de tabel van de metingen"
	@echo "  make install    bouwt en installeert onder PREFIX (/usr/local), in DESTDIR als die gegeven is"
	@echo "  make uninstall  haalt weg wat de laatste make install neerzette"
	@echo "  make deb        bouwt het Debian-bronpakket en de binaire pakketten in build-deb/ (DEB_DIR)"
	@echo "  make web        bouwt de browserversie in build-web/site/ (een map van vaste bestanden)"
	@echo "  make serve-web  biedt build-web/site/ en de wereldranglijst aan op 127.0.0.1 met zwerpel-server (PORT=8000; PORT=0: een vrije poort)"
	@echo "  make format     legt met clang-format de C++-regels op maat die sinds main veranderden (BASE=REV: sinds REV)"
	@echo "  make clean      verwijdert de bouwmappen"

deps:
	@./scripts/install-deps.sh build

# Shows the compiler's progress, one line per step; the whole output goes to
# build/build.log. When a step fails, the lines that say why are shown,
# whichever tool wrote them (scripts/why-failed.sh).
build: deps
	@mkdir -p build
	@cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DCMAKE_INSTALL_PREFIX="$(PREFIX)" >build/configure.log 2>&1 \
	  || { tail -n 20 build/configure.log; echo "make: het configureren is mislukt; het hele verslag staat in build/configure.log" >&2; exit 1; }
	@echo "zwerpel wordt gebouwd in build/ (verslag: build/build.log)"
	@{ cmake --build build -j $(JOBS) --target zwerpel zwerpel-server 2>&1; echo $$? >build/build.status; } | tee build/build.log | grep --line-buffered '^\[ *[0-9]*%\]' || true
	@[ "$$(cat build/build.status)" = 0 ] \
	  || { ./scripts/why-failed.sh build/build.log; echo "make: het bouwen is mislukt; het hele verslag staat in build/build.log" >&2; exit 1; }

# The game keeps its scores in ZWERPEL.HS of the current folder when there is
# one, else in ${XDG_DATA_HOME:-~/.local/share}/zwerpel (given the shipped table whenever it has none).
play: build
	@exec ./build/zwerpel

install: build
	@DESTDIR="$(DESTDIR)" cmake --install build
	@echo "Geïnstalleerd onder $(DESTDIR)$(PREFIX); make uninstall haalt het weer weg (lijst: build/install_manifest.txt)"

uninstall:
	@DESTDIR="$(DESTDIR)" ./scripts/uninstall.sh build/install_manifest.txt

# dpkg-buildpackage writes beside the tree it builds, so it builds a copy in
# $(DEB_DIR)/ and the packages land there.
deb:
	@./scripts/install-deps.sh build deb
	@rm -f "$(DEB_DIR)"/zwerpel_* "$(DEB_DIR)"/zwerpel-dbgsym_*
	@tree=$$(./scripts/deb-tree.sh "$(DEB_DIR)") && echo "De pakketten worden gebouwd in $(DEB_DIR)/ (verslag: $(DEB_DIR)/build.log)" \
	  && (cd "$$tree" && dpkg-buildpackage -us -uc -j$(JOBS) >../build.log 2>&1) \
	  || { tail -n 30 "$(DEB_DIR)/build.log"; echo "make: het bouwen van de pakketten is mislukt; het hele verslag staat in $(DEB_DIR)/build.log" >&2; exit 1; }
	@ls "$(DEB_DIR)"/zwerpel_*.deb

test:
	@./scripts/install-deps.sh build test
	cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DZWERPEL_SANITIZE=ON -DZWERPEL_WERROR=ON >/dev/null
	cmake --build build-test -j $(JOBS)
	cd build-test && ctest --output-on-failure -j $(JOBS)

bench: web
	@./scripts/install-deps.sh build bench
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DZWERPEL_BENCH=ON -DBUILD_TESTING=OFF >/dev/null
	cmake --build build-bench -j $(JOBS)
	ZWERPEL_SITE=$(CURDIR)/build-web/site ./bench/run_bench.sh build-bench

web:
	@./scripts/install-deps.sh web
	@mkdir -p build-web
	@emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release >build-web/configure.log 2>&1 || { cat build-web/configure.log; exit 1; }
	@cmake --build build-web -j $(JOBS) >build-web/build.log 2>&1 || { cat build-web/build.log; exit 1; }
	@echo "De browserversie staat in build-web/site/ (make serve-web biedt haar aan)"

PORT ?= 8000
serve-web: web build
	@exec ./build/zwerpel-server --port $(PORT) --db build-web/scores.sqlite build-web/site

# The tree is laid out by hand where clang-format would not (tables in
# columns, comments aligned), so only the lines a change touches are
# formatted: those that differ from BASE (the commit where this branch left
# main), committed or not.
BASE ?= $(shell git merge-base HEAD main 2>/dev/null || echo HEAD)
format:
	@./scripts/install-deps.sh format
	@git clang-format --force --style=file --extensions cpp,hpp $(BASE) -- src tests bench drive tools

clean:
	rm -rf build build-test build-bench build-deb build-web
