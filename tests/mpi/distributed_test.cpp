// The grid and the studies over MPI against the same functions in one
// process, bit for bit, at whatever number of ranks this program runs on.
#include <lindhard/mpi/distributed.hpp>

#include <gtest/gtest.h>
#include <mpi.h>

#include <complex>
#include <cstring>
#include <stdexcept>
#include <vector>

#include <lindhard/model/constants.hpp>
#include <lindhard/model/filling.hpp>

#include "support/check.hpp"

namespace lindhard {
namespace {

using complex = std::complex<double>;

int rank() {
  int r = 0;
  MPI_Comm_rank(MPI_COMM_WORLD, &r);
  return r;
}

std::span<const double> as_doubles(const std::vector<complex>& values) {
  return {reinterpret_cast<const double*>(values.data()), 2 * values.size()};
}

ModelParameters lopsided_model(int size) {
  ModelParameters p;
  p.lattice_size = size;
  p.beta = 4.1;
  p.hubbard_u = 2.3;
  p.next_hopping = -0.23;
  p.chemical_potential = -0.37;
  return p;
}

// The result on rank 0, nothing elsewhere; several frequencies, so that the
// shares cross from one frequency into the next.
TEST(Mpi, GridOnRankZeroHasTheBitsOfOneProcess) {
  for (const int size : {11, 16}) {
    const ModelParameters p = lopsided_model(size);
    const std::vector<complex> z = {{0.0, 0.0}, {0.0, 2.0 * PI / p.beta}, {0.41, 0.13}};
    for (const auto response : {Response::bare, Response::spin}) {
      GridOptions options;
      options.threads = 2;
      const auto distributed = susceptibility_grid(MPI_COMM_WORLD, p, z, response, options);
      if (rank() == 0) {
        EXPECT_TRUE(test::bits_equal(as_doubles(distributed), as_doubles(susceptibility_grid(p, z, response))))
            << "L " << size;
      } else {
        EXPECT_TRUE(distributed.empty());
      }
    }
  }
}

TEST(Mpi, StudiesHaveTheResultsOfOneProcessOnEveryRank) {
  ModelParameters p = lopsided_model(12);
  p = at_density(p, 0.43);
  const LeadingInstability local = leading_instability(p, 1);
  const LeadingInstability distributed = leading_instability(MPI_COMM_WORLD, p, 1);
  EXPECT_EQ(std::memcmp(&local.static_susceptibility, &distributed.static_susceptibility, sizeof(double)), 0);
  EXPECT_EQ(distributed.ix, local.ix);
  EXPECT_EQ(distributed.iy, local.iy);

  OrderingOptions options;
  options.fixed_density = 0.43;
  options.scan_points_per_decade = 4;
  const auto t_local = ordering_temperature(p, options);
  const auto t_distributed = ordering_temperature(MPI_COMM_WORLD, p, options);
  ASSERT_TRUE(t_local && t_distributed);
  EXPECT_EQ(std::memcmp(&t_local->temperature, &t_distributed->temperature, sizeof(double)), 0);
  EXPECT_EQ(t_distributed->instability.ix, t_local->instability.ix);
}

// A failure on one rank ends the call on every rank instead of leaving the
// others waiting: the failed rank sees its own exception, the rest one that
// names it.
TEST(Mpi, AFailureOnOneRankEndsTheCallOnEvery) {
  const ModelParameters p = lopsided_model(9);
  const complex z{0.0, 1.0};
  GridOptions options;
  const int failing = 0;
  options.progress = [&](std::size_t, std::size_t) {
    if (rank() == failing) throw std::length_error("stop here");
  };
  try {
    (void)susceptibility_grid(MPI_COMM_WORLD, p, std::span(&z, 1), Response::bare, options);
    ADD_FAILURE() << "no exception";
  } catch (const std::length_error& e) {
    EXPECT_EQ(rank(), failing) << e.what();
  } catch (const std::runtime_error& e) {
    EXPECT_NE(rank(), failing);
    EXPECT_NE(std::string(e.what()).find("lindhard::susceptibility_grid: rank 0 of"), std::string::npos) << e.what();
  }
  ModelParameters bad = p;
  bad.beta = -1.0;
  EXPECT_THROW((void)leading_instability(MPI_COMM_WORLD, bad), std::invalid_argument);
}

}  // namespace
}  // namespace lindhard

// Every rank runs the whole suite (the calls are collective); a rank's
// failures are its own, and the exit status is non-zero if any rank failed.
int main(int argc, char** argv) {
  MPI_Init(&argc, &argv);
  ::testing::InitGoogleTest(&argc, argv);
  int failed = RUN_ALL_TESTS() != 0 ? 1 : 0, any = 0;
  MPI_Allreduce(&failed, &any, 1, MPI_INT, MPI_MAX, MPI_COMM_WORLD);
  MPI_Finalize();
  return any;
}
