# Thin wrapper over scripts/ and CMake. `make run` and `make test` do all set-up.
BUILD ?= build
JOBS ?= $(shell nproc)
# The sanitizer and fuzz builds live in folders of their own (clang).
SANITIZE_BUILD ?= build-sanitize
TSAN_BUILD ?= build-tsan
FUZZ_BUILD ?= build-fuzz
# The benchmarks build in a folder of their own (made and kept by
# scripts/run-bench.sh), so a run never reconfigures another build.
BENCH_BUILD ?= build-bench
# Seconds each fuzz target runs under `make fuzz`.
FUZZ_SECONDS ?= 60
# ON: every compiler warning fails the build (CI sets it).
WERROR ?= OFF

.PHONY: deps configure build run test bench sanitize tsan fuzz clean

deps:
	@bash scripts/install-deps.sh

# The benchmarks are left to `make bench`, which builds them in a folder of
# its own (they take a minute of CI's ten on two cores).
configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVANE_WERROR=$(WERROR) \
	  -DQUORVANE_BUILD_BENCH=OFF

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Only the program and what it needs to start (the shipped databases it
# copies on a first start); the tests and tools of the tree are left to
# `make test` and `make build`, the benchmarks to `make bench`.
run: configure
	cmake --build $(BUILD) -j $(JOBS) --target quorvane
	$(BUILD)/src/quorvane

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# LARGE=1 adds the runs on 3,000,000 rows (the start-up and the import).
LARGE ?=
bench: deps
	bash scripts/run-bench.sh $(BENCH_BUILD) --jobs $(JOBS) $(if $(LARGE),--large)

# The whole suite built with clang under AddressSanitizer (leaks included)
# and UndefinedBehaviorSanitizer, and run.
sanitize: deps
	QUORVANE_WERROR=$(WERROR) bash scripts/sanitize.sh $(SANITIZE_BUILD) $(JOBS)

# The test programs whose code starts threads, built with clang under
# ThreadSanitizer, and their suites run.
tsan: deps
	QUORVANE_WERROR=$(WERROR) bash scripts/tsan.sh $(TSAN_BUILD) $(JOBS)

# Builds the libFuzzer targets of tests/fuzz and runs each for FUZZ_SECONDS
# from its seed corpus in tests/fuzz/corpus/<target>.
fuzz: deps
	bash scripts/fuzz.sh $(FUZZ_BUILD) $(JOBS) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD) $(BENCH_BUILD)
