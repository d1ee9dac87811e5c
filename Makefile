# SPDX-License-Identifier: Apache-2.0
# Entry points for people and CI. Each target installs what is missing first.
JOBS ?= $(shell nproc)
PRESET ?= $(if $(CI),ci,default)
SOURCES = $(shell git ls-files '*.cpp' '*.h' '*.c' 2>/dev/null)

.PHONY: deps configure build test test-sanitize test-tsan test-memcheck fuzz format format-check \
	lint lint-cpp lint-python lint-js bench bench-instructions demo package clean

deps:
	@bash scripts/install-deps

configure: deps
	cmake --preset $(PRESET) >/dev/null

build: configure
	cmake --build --preset $(PRESET) -j $(JOBS)

# ctest's report in lines of at most 100 columns (scripts/test-lines).
test: build
	@bash scripts/test-lines --preset $(PRESET) -j $(JOBS)

test-sanitize: deps
	cmake --preset sanitize >/dev/null
	cmake --build --preset sanitize -j $(JOBS)
	@bash scripts/test-lines --preset sanitize -j $(JOBS)

# Concurrent calls under ThreadSanitizer (build-tsan).
test-tsan: deps
	cmake --preset tsan >/dev/null
	cmake --build --preset tsan -j $(JOBS)
	@bash scripts/test-lines --preset tsan

# Every unit test program under valgrind memcheck (build-memcheck): no leak, no invalid access,
# no decision on an undefined byte.
MEMCHECK = valgrind -q --error-exitcode=1 --leak-check=full --show-leak-kinds=definite,indirect,possible \
	--errors-for-leak-kinds=definite,indirect,possible
test-memcheck: deps
	cmake --preset memcheck >/dev/null
	cmake --build --preset memcheck -j $(JOBS)
	@ls build-memcheck/bin/*_test | xargs -P $(JOBS) -I{} sh -c \
	  '$(MEMCHECK) {} --gtest_brief=1 >{}.memcheck 2>&1 && echo "memcheck clean: {}" || \
	   { cat {}.memcheck; echo "memcheck FAILED: {}"; exit 1; }'

# Each fuzz target for FUZZ_SECONDS (build-fuzz, clang with ASan and UBSan).
FUZZ_SECONDS ?= 60
fuzz: deps
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS)
	FUZZ_SECONDS=$(FUZZ_SECONDS) fuzz/run build-fuzz

format:
	clang-format -i $(SOURCES)

format-check:
	clang-format --dry-run --Werror $(SOURCES)

# Every language under its checks: C++ (clang-tidy), Python (mypy, stubtest) and the serve
# page's JavaScript (ESLint).
lint: lint-cpp lint-python lint-js

# clang-tidy (.clang-tidy) over the library, the tools and the tests, JOBS processes at a time;
# any warning fails. Only the warnings themselves are printed, not clang-tidy's counts. The CI
# build's -Werror is turned off for clang-tidy: it would make clang's own warnings (outside the
# checks chosen in .clang-tidy) errors that no check setting can leave out.
LINT_SOURCES = $(filter src/%.cpp tools/%.cpp tests/%.cpp,$(SOURCES))
lint-cpp: configure
	@printf '%s\n' $(LINT_SOURCES) | xargs -P $(JOBS) -n 4 sh -c \
	  'out=$$(clang-tidy -p build --quiet --extra-arg=-Wno-error --warnings-as-errors="*" "$$@" 2>&1); status=$$?; \
	   printf "%s" "$$out" | grep -v "warnings\{0,1\} generated\.$$" || true; exit $$status' lint
	@echo "lint-cpp: clean ($(words $(LINT_SOURCES)) files)"

# mypy --strict over the Python package (its settings in python/pyproject.toml), and stubtest:
# the compiled module of the built package against its stub.
lint-python: build
	@cd python && mypy
	@cd build/python && PYTHONPATH=. stubtest colorphrase._native \
	  --allowlist ../../python/stubtest-allowlist.txt

# ESLint, pinned in tests/browser/package.json, over the serve page's modules and the browser
# tests (tests/browser/eslint.config.mjs).
lint-js: deps
	@tests/browser/node_modules/.bin/eslint --config tests/browser/eslint.config.mjs \
	  tools/colorphrase/serve/page 'tests/browser/*.mjs'
	@echo "lint-js: clean"

# Throughput of the pass on generated pages (one thread) and wall time of the command-line tool.
# BENCH_QUICK=1 runs the 256 x 256 page only; BENCH_ARGS passes flags to the benchmark binary.
bench: build
	cmake --preset bench -DCOLORPHRASE_TOOLS=OFF >/dev/null
	cmake --build --preset bench -j $(JOBS) --target colorphrase_bench colorphrase_bench_page colorphrase_bench_threads colorphrase_bench_job \
	  $(if $(shell command -v cups-config),colorphrase_bench_raster)
	build-bench/bin/colorphrase_bench $(if $(BENCH_QUICK),--quick) $(BENCH_ARGS)
	$(if $(BENCH_QUICK),@echo "BENCH_QUICK: bands across cores skipped",build-bench/bin/colorphrase_bench_threads)
	build-bench/bin/colorphrase_bench_job $(if $(BENCH_QUICK),--quick)
	$(if $(BENCH_QUICK),@echo "BENCH_QUICK: wall time of the command-line tool skipped",bash bench/cli_wall_time.sh)
	$(if $(BENCH_QUICK),@echo "BENCH_QUICK: wall time of the CUPS filter skipped",bash bench/cups_wall_time.sh)
	$(if $(BENCH_QUICK),@echo "BENCH_QUICK: job time of the printer application skipped",bash bench/printer_app_wall_time.sh)
	$(if $(BENCH_QUICK),@echo "BENCH_QUICK: serve previews skipped",bash bench/serve_preview.sh)

# Instructions per pixel of the pass under callgrind: repeatable where timings are not.
bench-instructions:
	cmake --preset bench -DCOLORPHRASE_TOOLS=OFF >/dev/null
	cmake --build --preset bench -j $(JOBS) --target colorphrase_bench_band colorphrase_bench_page
	bash bench/count_instructions.sh

# The Debian packages, built outside the tree from the working files with the tests left out (make
# test runs them), checked by lintian: any error or warning fails. The .deb files land in
# build/packages.
package: deps
	JOBS=$(JOBS) bash scripts/build-packages build/packages

clean:
	rm -rf build build-sanitize build-bench build-tsan build-memcheck build-fuzz build-demo

# The demo alone: the packages the colorphrase program needs and the program itself (no test
# programs, no npm packages), in build/ when that is set up already, else in build-demo/.
demo:
	@bash scripts/install-deps --demo
	@if [ -f build/CMakeCache.txt ]; then \
	  cmake --build build -j $(JOBS) --target colorphrase_cli >/dev/null && build/bin/colorphrase demo demo; \
	else \
	  cmake --preset demo >/dev/null && cmake --build --preset demo -j $(JOBS) >/dev/null && \
	  build-demo/bin/colorphrase demo demo; \
	fi
