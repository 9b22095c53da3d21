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

# Needs gnuplot (Debian: gnuplot-nox).
pictures: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target susceptibility_map
	./$(BUILD_DIR)/examples/susceptibility_map $(BUILD_DIR)/susceptibility_map.csv
	gnuplot -e "csv='$(BUILD_DIR)/susceptibility_map.csv'; out='docs/images'" scripts/pictures.gp

clean:
	rm -rf $(BUILD_DIR) build-*
