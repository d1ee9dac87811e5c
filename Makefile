# Entry points for people and CI. Each target installs what is missing first.
JOBS ?= $(shell nproc)
PRESET ?= $(if $(CI),ci,default)
SOURCES = $(shell git ls-files '*.cpp' '*.h' '*.c' 2>/dev/null)

.PHONY: deps configure build test test-sanitize format format-check lint bench demo clean

deps:
	@bash scripts/install-deps

configure: deps
	cmake --preset $(PRESET) >/dev/null

build: configure
	cmake --build --preset $(PRESET) -j $(JOBS)

test: build
	ctest --preset $(PRESET) -j $(JOBS)

test-sanitize: deps
	cmake --preset sanitize >/dev/null
	cmake --build --preset sanitize -j $(JOBS)
	ctest --preset sanitize -j $(JOBS)

format:
	clang-format -i $(SOURCES)

format-check:
	clang-format --dry-run --Werror $(SOURCES)

lint: configure
	clang-tidy -p build --quiet $(filter src/%.cpp,$(SOURCES))

clean:
	rm -rf build build-sanitize build-bench

demo: build
	build/bin/colorphrase demo demo
