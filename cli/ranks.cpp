/*
 * Switches the CLI between one process and an MPI job. When built with MPI and started by a
 * launcher, Session calls MPI_Init and sets the file-level flag distributed. root, together,
 * on_root and the three study wrappers then consult that flag to use collectives over
 * MPI_COMM_WORLD or the plain single-process calls. Session must therefore exist before any of
 * them runs. Every rank must call together and on_root in the same order, since each ends in a
 * collective that every rank has to reach.
 */
#include "ranks.hpp"

#include <cstdlib>
#include <exception>

#if defined(LINDHARD_CLI_MPI)
#include <mpi.h>

#include <lindhard/mpi/distributed.hpp>
#endif

namespace lindhard::cli::ranks {

namespace {

[[maybe_unused]] bool distributed = false;  // MPI initialised by this program (never without MPI)

#if defined(LINDHARD_CLI_MPI)
// The launchers of Open MPI, MPICH and Slurm name the job's size.
bool launched_as_job() {
  // Any one of these variables being set counts as a launch; without any of them MPI is never
  // initialised, even in an MPI build.
  for (const char* name : {"OMPI_COMM_WORLD_SIZE", "PMI_SIZE", "PMIX_RANK", "SLURM_NTASKS"}) {
    if (std::getenv(name) != nullptr) return true;
  }
  return false;
}
#endif

}  // namespace

Session::Session([[maybe_unused]] int& argc, [[maybe_unused]] char**& argv) {
#if defined(LINDHARD_CLI_MPI)
  if (launched_as_job()) {
    MPI_Init(&argc, &argv);
    distributed = true;
  }
#endif
}

Session::~Session() {
#if defined(LINDHARD_CLI_MPI)
  if (distributed) MPI_Finalize();
#endif
}

bool root() {
#if defined(LINDHARD_CLI_MPI)
  if (distributed) {
    int rank = 0;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    return rank == 0;
  }
#endif
  return true;
}

void together(const std::function<void()>& step) {
  std::exception_ptr failure;
  try {
    step();
  } catch (...) {
    failure = std::current_exception();
  }
#if defined(LINDHARD_CLI_MPI)
  if (distributed) {
    const int mine = failure ? 1 : 0;
    int any = 0;
    // MPI_MAX of the 0/1 flags gives 1 on every rank as soon as any rank's step threw.
    MPI_Allreduce(&mine, &any, 1, MPI_INT, MPI_MAX, MPI_COMM_WORLD);
    // A rank with its own exception rethrows that one below instead, so its message is the one
    // printed.
    if (!failure && any != 0) throw OtherRankFailed();
  }
#endif
  if (failure) std::rethrow_exception(failure);
}

void on_root(const std::function<void()>& step) {
  std::exception_ptr failure;
  if (root()) {
    try {
      step();
    } catch (...) {
      failure = std::current_exception();
    }
  }
#if defined(LINDHARD_CLI_MPI)
  if (distributed) {
    int failed = failure ? 1 : 0;
    // Only rank 0 ran step, so the others hold no exception and learn rank 0's outcome from this
    // broadcast.
    MPI_Bcast(&failed, 1, MPI_INT, 0, MPI_COMM_WORLD);
    if (!failure && failed != 0) throw OtherRankFailed();
  }
#endif
  if (failure) std::rethrow_exception(failure);
}

std::vector<std::complex<double>> grid_points(const BandModel& p,
                                              std::span<const std::complex<double>> frequencies,
                                              const GridOptions& options) {
#if defined(LINDHARD_CLI_MPI)
  if (distributed) return susceptibility_grid_points(MPI_COMM_WORLD, p, frequencies, options);
#endif
  return susceptibility_grid_share(p, frequencies, GridShare{}, options);
}

LeadingInstability leading_instability(const BandModel& p, int threads) {
#if defined(LINDHARD_CLI_MPI)
  if (distributed) return lindhard::leading_instability(MPI_COMM_WORLD, p, threads);
#endif
  return lindhard::leading_instability(p, threads);
}

std::optional<OrderingTemperature> ordering_temperature(const BandModel& p, const OrderingOptions& options) {
#if defined(LINDHARD_CLI_MPI)
  if (distributed) return lindhard::ordering_temperature(MPI_COMM_WORLD, p, options);
#endif
  return lindhard::ordering_temperature(p, options);
}

}  // namespace lindhard::cli::ranks
