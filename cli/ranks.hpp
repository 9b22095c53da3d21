// The processes a run is spread over. Started by mpirun (or any launcher that
// says so in the environment) and built with lindhard::mpi, the grid and the
// studies are computed in shares by every rank and gathered on rank 0, which
// alone writes the output and the progress bar; otherwise, and always without
// MPI, the run is one process. Results are the same bytes either way.
#pragma once

#include <complex>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

#include <lindhard/model/grid.hpp>
#include <lindhard/studies/instability.hpp>

namespace lindhard::cli::ranks {

// MPI initialised for the lifetime of main (when launched so), finalised
// after.
class Session {
 public:
  Session(int& argc, char**& argv);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session();
};

// Rank 0, or the one process.
[[nodiscard]] bool root();

// Thrown on the ranks that did nothing wrong when another failed: main exits
// non-zero without a message of its own, the failed rank having printed one.
struct OtherRankFailed : std::runtime_error {
  OtherRankFailed() : std::runtime_error("another rank failed") {}
};

// Runs step on every rank and then agrees: a rank whose step threw rethrows,
// the others throw OtherRankFailed, so that a failure on one rank (a file rank
// 0 cannot open) never leaves the others waiting in the computation.
void together(const std::function<void()>& step);

// Runs step on rank 0 alone, the others waiting for its outcome: for the
// subcommands not spread over ranks (pade, bubble, tpsc), whose output one
// process writes once. A failure on rank 0 is rethrown there and makes the
// others throw OtherRankFailed, so that every rank exits non-zero.
void on_root(const std::function<void()>& step);

// chi0 at the grid's points on rank 0 (empty elsewhere), for assemble_grid.
[[nodiscard]] std::vector<std::complex<double>> grid_points(const BandModel& model,
                                                            std::span<const std::complex<double>> frequencies,
                                                            const GridOptions& options);

[[nodiscard]] LeadingInstability leading_instability(const BandModel& model, int threads);

[[nodiscard]] std::optional<OrderingTemperature> ordering_temperature(const BandModel& model,
                                                                      const OrderingOptions& options);

}  // namespace lindhard::cli::ranks
