# Thin wrapper over CMake. BUILD_DIR and JOBS may be overridden.
BUILD_DIR ?= build
# `make run` builds the report program alone in a folder of its own, configured
# without tests, benchmarks and examples: it needs a compiler and CMake only.
RUN_DIR ?= $(BUILD_DIR)-run
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
MAKEFLAGS += --no-print-directory

.PHONY: run test deps bench pictures configure clean

configure:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)

run:
	cmake -S . -B $(RUN_DIR) -DCMAKE_BUILD_TYPE=Release -DLINDHARD_BUILD_TESTS=OFF \
	  -DLINDHARD_BUILD_BENCHMARKS=OFF -DLINDHARD_BUILD_EXAMPLES=OFF $(CMAKE_FLAGS)
	cmake --build $(RUN_DIR) -j $(JOBS) --target lindhard_report
	$(RUN_DIR)/lindhard

# Installs from Debian's packages whatever the build and the tests lack (it
# says what), then builds everything and runs the suite.
deps:
	bash .ci/install-deps

test:
	bash .ci/install-deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j $(JOBS)
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

bench: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target lindhard_bench
	$(BUILD_DIR)/bench/lindhard_bench $(BENCH_ARGS)

# FFTs side by side with FFTW 3 and KissFFT, their accuracy, the machine's
# roofs and the plot of docs/performance.md, drawn into the peers' build
# folder. Needs, and does not install, Debian's libfftw3-dev and
# libkissfft-dev, and gnuplot (gnuplot-nox).
.PHONY: bench-peers docs-performance
bench-peers:
	cmake -S bench/peers -B $(BUILD_DIR)-peers -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD_DIR)-peers -j $(JOBS)
	$(BUILD_DIR)-peers/lindhard_roofs
	$(BUILD_DIR)-peers/lindhard_fft_accuracy
	$(BUILD_DIR)-peers/lindhard_any_length_accuracy
	$(BUILD_DIR)-peers/lindhard_bench_peers --csv $(BUILD_DIR)-peers/peers.csv $(PEERS_ARGS)
	$(BUILD_DIR)-peers/lindhard_bench_any_length --csv $(BUILD_DIR)-peers/any_length.csv
	gnuplot -e "csv='$(BUILD_DIR)-peers/peers.csv'; out='$(BUILD_DIR)-peers/performance.png'" scripts/plot-performance.gp
	@echo "plot: $(BUILD_DIR)-peers/performance.png (make docs-performance copies it into docs/images)"

# Replaces the tracked plot in docs/images with a fresh run's.
docs-performance: bench-peers
	cp $(BUILD_DIR)-peers/performance.png docs/images/performance.png

# The pictures, drawn into $(BUILD_DIR)/pictures by scripts/pictures.sh from
# examples/susceptibility_map and lindhard-rpa. Needs gnuplot (Debian:
# gnuplot-nox) and CLI11. Tracked files change only through `make docs-images`.
PICTURES_DIR = $(BUILD_DIR)/pictures
.PHONY: docs-images
pictures: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target susceptibility_map lindhard_rpa
	bash scripts/pictures.sh $(BUILD_DIR) $(PICTURES_DIR)
	cmake --build $(BUILD_DIR) -j $(JOBS) --target lindhard_python && PYTHONPATH=$(BUILD_DIR)/python $$(sed -n 's/^Python3_EXECUTABLE:[A-Z]*=//p' $(BUILD_DIR)/CMakeCache.txt) examples/python/phase_diagram.py $(PICTURES_DIR)
	PYTHONPATH=$(BUILD_DIR)/python $$(sed -n 's/^Python3_EXECUTABLE:[A-Z]*=//p' $(BUILD_DIR)/CMakeCache.txt) examples/python/bubble_error.py $(PICTURES_DIR)
	@echo "(make docs-images copies them into docs/images)"

# Replaces the tracked pictures in docs/images with freshly drawn ones.
docs-images: pictures
	cp $(PICTURES_DIR)/*.png docs/images/

# The validated continuation: exact Im chi0 against the continuations from
# double and from 128-bit data, drawn into $(PICTURES_DIR) (needs gnuplot and
# MPFR); `continuation-picture-docs` refreshes the tracked copy in docs/images.
.PHONY: continuation-picture continuation-picture-docs continuation-table
continuation-picture: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target continuation_study
	mkdir -p $(PICTURES_DIR)
	$(BUILD_DIR)/examples/continuation_study curves $(PICTURES_DIR)/continuation_curves.csv
	gnuplot -e "csv='$(PICTURES_DIR)/continuation_curves.csv'; out='$(PICTURES_DIR)/continuation_validated.png'" \
	  scripts/continuation.gp

continuation-picture-docs: continuation-picture
	cp $(PICTURES_DIR)/continuation_validated.png docs/images/continuation_validated.png

# The tables of docs/continuation.md.
continuation-table: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target continuation_study
	$(BUILD_DIR)/examples/continuation_study table

# The Nevanlinna continuation with its Weyl disk (docs/continuation.md): the
# table (minutes: the lattice sums of L = 64 in MPFR and of L = 1024) and the
# picture; `nevanlinna-picture-docs` refreshes the tracked copy.
.PHONY: nevanlinna-table nevanlinna-picture nevanlinna-picture-docs
nevanlinna-table: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target nevanlinna_study
	$(BUILD_DIR)/examples/nevanlinna_study table

nevanlinna-picture: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target nevanlinna_study
	mkdir -p $(PICTURES_DIR)
	$(BUILD_DIR)/examples/nevanlinna_study curves $(PICTURES_DIR)/nevanlinna_curves.csv
	gnuplot -e "csv='$(PICTURES_DIR)/nevanlinna_curves.csv'; out='$(PICTURES_DIR)/continuation_nevanlinna.png'" \
	  scripts/nevanlinna.gp

nevanlinna-picture-docs: nevanlinna-picture
	cp $(PICTURES_DIR)/continuation_nevanlinna.png docs/images/continuation_nevanlinna.png

clean:
	rm -rf $(BUILD_DIR) build-*

# libFuzzer harnesses of fuzz/ (needs clang), built with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-fuzz. `fuzz` runs each harness for
# FUZZ_SECONDS on a corpus kept in build-fuzz/corpus; `fuzz-smoke` runs a fixed
# number of inputs from a fixed seed. Findings are saved in build-fuzz/artifacts.
FUZZ_DIR := build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_HARNESSES := fuzz_fft_1d fuzz_fft_2d fuzz_fft_any fuzz_pade fuzz_model fuzz_transforms fuzz_pade_continuation

define fuzz_build
	cmake -S . -B $(FUZZ_DIR) -DCMAKE_CXX_COMPILER=clang++ -DLINDHARD_FUZZ=ON -DLINDHARD_BUILD_TESTS=OFF \
	  -DLINDHARD_BUILD_BENCHMARKS=OFF -DLINDHARD_BUILD_EXAMPLES=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target $(FUZZ_HARNESSES)
	mkdir -p $(FUZZ_DIR)/artifacts
endef

.PHONY: fuzz fuzz-smoke

fuzz:
	$(fuzz_build)
	for h in $(FUZZ_HARNESSES); do \
	  mkdir -p $(FUZZ_DIR)/corpus/$$h && \
	  $(FUZZ_DIR)/fuzz/$$h -max_total_time=$(FUZZ_SECONDS) -artifact_prefix=$(FUZZ_DIR)/artifacts/$$h- \
	    $(FUZZ_DIR)/corpus/$$h || exit 1; \
	done

# The multiprecision continuation, and the any-length FFT checked against a
# direct sum in long double (N^2 terms at N up to 1024), run ~100 times slower
# per input than the others, so their smoke takes 5000 inputs.
fuzz-smoke:
	$(fuzz_build)
	for h in $(FUZZ_HARNESSES); do \
	  runs=100000; [ $$h = fuzz_pade_continuation ] || [ $$h = fuzz_fft_any ] && runs=5000; \
	  $(FUZZ_DIR)/fuzz/$$h -runs=$$runs -seed=1 -artifact_prefix=$(FUZZ_DIR)/artifacts/$$h- || exit 1; \
	done
