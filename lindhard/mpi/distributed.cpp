#include <lindhard/mpi/distributed.hpp>

#include <climits>
#include <exception>
#include <stdexcept>
#include <string>

namespace lindhard {

namespace {

using complex = std::complex<double>;

struct Place {
  int rank = 0, ranks = 1;
};

Place place_in(MPI_Comm comm) {
  Place place;
  MPI_Comm_rank(comm, &place.rank);
  MPI_Comm_size(comm, &place.ranks);
  return place;
}

// The number of points of share r of `ranks` among `total`.
std::size_t share_size(std::size_t total, int r, int ranks) {
  return total > std::size_t(r) ? (total - std::size_t(r) + std::size_t(ranks) - 1) / std::size_t(ranks) : 0;
}

// Runs this rank's step, then agrees with the others on whether every rank
// succeeded: a rank that threw rethrows its own exception, the others throw
// one that names the lowest failed rank. Without the agreement a failure on
// one rank would leave the rest waiting in the next collective call.
template <class Step>
void all_or_none(MPI_Comm comm, const char* function, const Place& place, Step step) {
  std::exception_ptr failure;
  try {
    step();
  } catch (...) {
    failure = std::current_exception();
  }
  const int mine = failure ? place.rank : INT_MAX;
  int first = INT_MAX;
  MPI_Allreduce(&mine, &first, 1, MPI_INT, MPI_MIN, comm);
  if (failure) std::rethrow_exception(failure);
  if (first != INT_MAX) {
    throw std::runtime_error(std::string("lindhard::") + function + ": rank " + std::to_string(first) + " of " +
                             std::to_string(place.ranks) + " failed");
  }
}

// chi0 at every point of the grid's work, in point order: on rank 0 only
// (`everywhere` false, the others get an empty vector) or on every rank.
std::vector<complex> gather_points(MPI_Comm comm, const char* function, const BandModel& p,
                                   std::span<const complex> frequencies, const GridOptions& options,
                                   bool everywhere) {
  const Place place = place_in(comm);
  std::vector<complex> mine;
  std::size_t total = 0;
  all_or_none(comm, function, place, [&] {
    total = grid_point_count(p, frequencies.size());
    if (total > std::size_t(INT_MAX)) {
      throw std::invalid_argument(std::string("lindhard::") + function + ": " + std::to_string(total) +
                                  " points exceed one MPI gather (at most " + std::to_string(INT_MAX) +
                                  "); split the frequencies");
    }
    mine = susceptibility_grid_share(p, frequencies, GridShare{std::size_t(place.rank), std::size_t(place.ranks)},
                                     options);
  });
  std::vector<int> counts(place.ranks), offsets(place.ranks);
  for (int r = 0, offset = 0; r < place.ranks; ++r) {
    counts[r] = int(share_size(total, r, place.ranks));
    offsets[r] = offset;
    offset += counts[r];
  }
  const bool receives = everywhere || place.rank == 0;
  std::vector<complex> by_rank(receives ? total : 0);
  if (everywhere) {
    MPI_Allgatherv(mine.data(), counts[place.rank], MPI_CXX_DOUBLE_COMPLEX, by_rank.data(), counts.data(),
                   offsets.data(), MPI_CXX_DOUBLE_COMPLEX, comm);
  } else {
    MPI_Gatherv(mine.data(), counts[place.rank], MPI_CXX_DOUBLE_COMPLEX, by_rank.data(), counts.data(),
                offsets.data(), MPI_CXX_DOUBLE_COMPLEX, 0, comm);
  }
  if (!receives) return {};
  // Rank r's m-th value is point r + m R: interleave the shares back.
  std::vector<complex> points(total);
  for (int r = 0; r < place.ranks; ++r) {
    for (int m = 0; m < counts[r]; ++m) points[std::size_t(r) + std::size_t(m) * place.ranks] = by_rank[offsets[r] + m];
  }
  return points;
}

StaticGridSource distributed_static_grid(MPI_Comm comm, const char* function, int threads) {
  return [comm, function, threads](const BandModel& p) {
    GridOptions options;
    options.degenerate = DegenerateTerms::limit;
    options.threads = threads;
    const complex zero{0.0, 0.0};
    const auto points = gather_points(comm, function, p, std::span(&zero, 1), options, true);
    return assemble_grid(p, points, Response::bare);
  };
}

}  // namespace

std::vector<complex> susceptibility_grid(MPI_Comm comm, const BandModel& p, std::span<const complex> frequencies,
                                         Response response, const GridOptions& options) {
  const auto points = gather_points(comm, "susceptibility_grid", p, frequencies, options, false);
  if (place_in(comm).rank != 0) return {};
  return assemble_grid(p, points, response);
}

std::vector<complex> susceptibility_grid_points(MPI_Comm comm, const BandModel& p,
                                                std::span<const complex> frequencies, const GridOptions& options) {
  return gather_points(comm, "susceptibility_grid_points", p, frequencies, options, false);
}

LeadingInstability leading_instability(MPI_Comm comm, const BandModel& p, int threads) {
  return leading_instability(p, distributed_static_grid(comm, "leading_instability", threads));
}

std::optional<OrderingTemperature> ordering_temperature(MPI_Comm comm, const BandModel& p,
                                                        const OrderingOptions& options) {
  return ordering_temperature(p, options, distributed_static_grid(comm, "ordering_temperature", options.threads));
}

}  // namespace lindhard
