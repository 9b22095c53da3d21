// Writing a result file as lindhard-rpa does (cli/result_file.hpp): one
// frequency of the grid at L = 4096, 256 MiB of complex values, to .npz and,
// where the build has HDF5, to .h5, through the same Output (a temporary beside
// the target, synced and renamed) and the same writers. The folder is
// $LINDHARD_BENCH_DIR, or the system's temporary folder; the file is removed
// after each run. Bytes per second are the values' size over the wall time.
#include <benchmark/benchmark.h>

#include <complex>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <lindhard/config.hpp>

#include "../cli/output.hpp"
#include "../cli/result_file.hpp"

namespace {

namespace fs = std::filesystem;
using lindhard::cli::Metadata;
using lindhard::cli::Output;
using lindhard::cli::ResultFile;

void write_one_frequency(benchmark::State& state, const std::string& suffix) {
  const std::size_t lattice = std::size_t(state.range(0));
  std::vector<std::complex<double>> values(lattice * lattice);
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = {1.0 / double(i + 1), double(i % 7)};
  const char* folder = std::getenv("LINDHARD_BENCH_DIR");
  const fs::path path = fs::path(folder != nullptr ? folder : fs::temp_directory_path().string()) /
                        ("lindhard_bench_one_frequency" + suffix);
  Metadata metadata;
  metadata.text("format", "lindhard-result").integer("format_version", 1).text("kind", "grid");
  for (auto _ : state) {
    Output output(path.string(), true);
    ResultFile file(output, path.string());
    file.add("chi0", values, {1, lattice, lattice});
    file.finish(metadata);
  }
  fs::remove(path);
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(values.size() * sizeof(values[0])));
}

void BM_WriteNpz(benchmark::State& state) { write_one_frequency(state, ".npz"); }
BENCHMARK(BM_WriteNpz)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();

#if LINDHARD_HAS_HDF5
void BM_WriteHdf5(benchmark::State& state) { write_one_frequency(state, ".h5"); }
BENCHMARK(BM_WriteHdf5)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace
