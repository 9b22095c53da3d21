// The grid and the studies over MPI against the same functions in one
// process, bit for bit, at whatever number of ranks this program runs on.
#include <lindhard/mpi/distributed.hpp>

#include <gtest/gtest.h>
#include <mpi.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <stdexcept>
#include <utility>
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

BandModel lopsided_model(int size) {
  BandModel m = BandModel::square_lattice(size, -1.0, -0.23);
  m.beta = 4.1;
  m.hubbard_u = 2.3;
  m.chemical_potential = -0.37;
  return m;
}

// A table of any extents: eps = -2 sum_d t_d cos k_d + 0.3 cos k_0 cos k_1,
// without the square's symmetry (the hoppings differ per axis).
BandModel table_model(std::vector<int> extents) {
  const double hopping[3] = {1.0, 0.55, 0.8};
  std::size_t points = 1;
  for (const int extent : extents) points *= std::size_t(extent);
  std::vector<double> energies(points);
  for (std::size_t k = 0; k < points; ++k) {
    double cosines[3] = {0.0, 0.0, 0.0};
    std::size_t rest = k;
    for (std::size_t d = extents.size(); d-- > 0;) {
      cosines[d] = std::cos(2.0 * PI * double(rest % std::size_t(extents[d])) / extents[d]);
      rest /= std::size_t(extents[d]);
    }
    energies[k] = 0.3 * cosines[0] * cosines[1];
    for (std::size_t d = 0; d < extents.size(); ++d) energies[k] -= 2.0 * hopping[d] * cosines[d];
  }
  return BandModel{Band(std::move(extents), std::move(energies)), 3.3, 3.1, 0.17};
}

struct Case {
  const char* name;
  BandModel model;
};

std::vector<Case> cases() {
  return {{"square 11", lopsided_model(11)},
          {"square 16", lopsided_model(16)},
          {"table 7 x 10", table_model({7, 10})},
          {"table 5 x 4 x 6", table_model({5, 4, 6})}};
}

// The result on rank 0, nothing elsewhere; several frequencies, so that the
// shares cross from one frequency into the next. The square lattice's wedge
// and the tables' whole zones, in two and three dimensions.
TEST(Mpi, GridOnRankZeroHasTheBitsOfOneProcess) {
  for (const auto& [name, m] : cases()) {
    SCOPED_TRACE(name);
    const std::vector<complex> z = {{0.0, 0.0}, {0.0, 2.0 * PI / m.beta}, {0.41, 0.13}};
    for (const auto response : {Response::bare, Response::spin}) {
      GridOptions options;
      options.threads = 2;
      const auto distributed = susceptibility_grid(MPI_COMM_WORLD, m, z, response, options);
      const auto points = susceptibility_grid_points(MPI_COMM_WORLD, m, z, options);
      if (rank() == 0) {
        const auto local = susceptibility_grid(m, z, response);
        EXPECT_TRUE(test::bits_equal(as_doubles(distributed), as_doubles(local)));
        EXPECT_TRUE(test::bits_equal(as_doubles(assemble_grid(m, points, response)), as_doubles(local)));
      } else {
        EXPECT_TRUE(distributed.empty());
        EXPECT_TRUE(points.empty());
      }
    }
  }
}

TEST(Mpi, StudiesHaveTheResultsOfOneProcessOnEveryRank) {
  for (const auto& [name, model] : cases()) {
    SCOPED_TRACE(name);
    const BandModel m = at_density(model, 0.43);
    const LeadingInstability local = leading_instability(m, 1);
    const LeadingInstability distributed = leading_instability(MPI_COMM_WORLD, m, 1);
    EXPECT_EQ(std::memcmp(&local.static_susceptibility, &distributed.static_susceptibility, sizeof(double)), 0);
    EXPECT_EQ(distributed.ix, local.ix);
    EXPECT_EQ(distributed.iy, local.iy);
    EXPECT_EQ(distributed.iz, local.iz);

    OrderingOptions options;
    options.fixed_density = 0.43;
    options.scan_points_per_decade = 4;
    const auto t_local = ordering_temperature(m, options);
    const auto t_distributed = ordering_temperature(MPI_COMM_WORLD, m, options);
    ASSERT_TRUE(t_local && t_distributed);
    EXPECT_EQ(std::memcmp(&t_local->temperature, &t_distributed->temperature, sizeof(double)), 0);
    EXPECT_EQ(t_distributed->instability.ix, t_local->instability.ix);
    EXPECT_EQ(t_distributed->instability.iz, t_local->instability.iz);
  }
}

// A failure on one rank ends the call on every rank instead of leaving the
// others waiting: the failed rank sees its own exception, the rest one that
// names it.
TEST(Mpi, AFailureOnOneRankEndsTheCallOnEvery) {
  const BandModel p = lopsided_model(9);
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
  BandModel bad = p;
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
