// The grid (model/grid.hpp) and the studies built on it
// (studies/instability.hpp), spread over the ranks of an MPI communicator,
// for any model: the square lattice or any band table, in two or three
// dimensions.
//
// Every function here is collective: each rank of `comm` calls it with the
// same arguments (each rank holds the whole table). The work is the grid's
// list of independent q points (the irreducible wedge of every frequency, or
// every q of a table without the square's symmetry; see
// susceptibility_grid_share), dealt
// out interleaved: rank r of R computes points r, r + R, r + 2R, ..., each
// with the threads of options.threads as a single process would. Every point
// has the same bits on whichever rank and at whatever thread count it is
// computed, so the results equal the single-process functions' bit for bit
// for any number of ranks.
//
// Failure: when any rank throws (an invalid model, a progress callback, a
// refused allocation), every rank throws once all have finished their share --
// the rank that failed its own exception, the others std::runtime_error
// naming the lowest failed rank -- so no rank is left waiting in a collective
// call. The caller initialises MPI (any thread level: only the calling thread
// makes MPI calls) and owns the communicator.
#pragma once

#include <mpi.h>

#include <complex>
#include <optional>
#include <span>
#include <vector>

#include <lindhard/model/grid.hpp>
#include <lindhard/studies/instability.hpp>

namespace lindhard {

// susceptibility_grid over `comm`: the whole result on rank 0, in its layout;
// an empty vector on every other rank (the grid of one frequency at
// L = 4096 is 256 MiB, which only the rank that writes it should hold).
// options.progress is called on each rank for its own share, with the same
// total as the single-process grid (a program shows rank 0's).
[[nodiscard]] std::vector<std::complex<double>> susceptibility_grid(MPI_Comm comm, const BandModel& model,
                                                                    std::span<const std::complex<double>> frequencies,
                                                                    Response response = Response::bare,
                                                                    const GridOptions& options = {});

// chi0 at every point of the grid's work (model/grid.hpp: the wedge of every
// frequency, or every q, in order) on rank 0 and an empty vector elsewhere, for
// assemble_grid to turn into any of the responses -- one computation for all
// three. options as above.
[[nodiscard]] std::vector<std::complex<double>> susceptibility_grid_points(
    MPI_Comm comm, const BandModel& model, std::span<const std::complex<double>> frequencies,
    const GridOptions& options = {});

// The studies over `comm`; the result on every rank. Each static grid the
// search needs is computed in shares and given to every rank, whose searches
// then take the same steps.
[[nodiscard]] LeadingInstability leading_instability(MPI_Comm comm, const BandModel& model,
                                                     int threads = 0);

[[nodiscard]] std::optional<OrderingTemperature> ordering_temperature(MPI_Comm comm,
                                                                      const BandModel& model,
                                                                      const OrderingOptions& options = {});

}  // namespace lindhard
