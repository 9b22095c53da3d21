# Thin wrapper over CMake. BUILD_DIR and JOBS may be overridden.
BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
MAKEFLAGS += --no-print-directory

.PHONY: run test bench pictures configure clean

configure:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)

run: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target lindhard_report
	./$(BUILD_DIR)/lindhard

test: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

bench: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target lindhard_bench
	./$(BUILD_DIR)/bench/lindhard_bench $(BENCH_ARGS)

# FFTs side by side with FFTW 3 and KissFFT, their accuracy, the machine's
# roofs and the plot of docs/performance.md. Needs, and does not install,
# Debian's libfftw3-dev and libkissfft-dev, and gnuplot (gnuplot-nox).
.PHONY: bench-peers
bench-peers:
	cmake -S bench/peers -B $(BUILD_DIR)-peers -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD_DIR)-peers -j $(JOBS)
	./$(BUILD_DIR)-peers/lindhard_roofs
	./$(BUILD_DIR)-peers/lindhard_fft_accuracy
	./$(BUILD_DIR)-peers/lindhard_bench_peers --csv $(BUILD_DIR)-peers/peers.csv $(PEERS_ARGS)
	gnuplot -e "csv='$(BUILD_DIR)-peers/peers.csv'; out='docs/images/performance.png'" scripts/plot-performance.gp

# Needs gnuplot (Debian: gnuplot-nox).
pictures: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target susceptibility_map
	./$(BUILD_DIR)/examples/susceptibility_map $(BUILD_DIR)/susceptibility_map.csv
	gnuplot -e "csv='$(BUILD_DIR)/susceptibility_map.csv'; out='docs/images'" scripts/pictures.gp
	cmake --build $(BUILD_DIR) -j $(JOBS) --target lindhard_python && PYTHONPATH=$(BUILD_DIR)/python $$(sed -n 's/^Python3_EXECUTABLE:[A-Z]*=//p' $(BUILD_DIR)/CMakeCache.txt) examples/python/phase_diagram.py docs/images

clean:
	rm -rf $(BUILD_DIR) build-*

# libFuzzer harnesses of fuzz/ (needs clang), built with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-fuzz. `fuzz` runs each harness for
# FUZZ_SECONDS on a corpus kept in build-fuzz/corpus; `fuzz-smoke` runs a fixed
# number of inputs from a fixed seed. Findings are saved in build-fuzz/artifacts.
FUZZ_DIR := build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_HARNESSES := fuzz_fft_1d fuzz_fft_2d fuzz_pade fuzz_model fuzz_transforms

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
	  ./$(FUZZ_DIR)/fuzz/$$h -max_total_time=$(FUZZ_SECONDS) -artifact_prefix=$(FUZZ_DIR)/artifacts/$$h- \
	    $(FUZZ_DIR)/corpus/$$h || exit 1; \
	done

fuzz-smoke:
	$(fuzz_build)
	for h in $(FUZZ_HARNESSES); do \
	  ./$(FUZZ_DIR)/fuzz/$$h -runs=100000 -seed=1 -artifact_prefix=$(FUZZ_DIR)/artifacts/$$h- || exit 1; \
	done
