// At the model's public boundary: non-finite momenta and frequencies refused
// (they once gave NaN without a word), and the band's tabulation abandoned
// when its poll throws, as the grid's is.
#include <gtest/gtest.h>

#include <chrono>
#include <complex>
#include <cstring>
#include <limits>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <lindhard/model/band.hpp>
#include <lindhard/model/grid.hpp>
#include <lindhard/model/parametric.hpp>

namespace lindhard {
namespace {

using complex = std::complex<double>;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

ModelParameters skewed() {
  ModelParameters p;
  p.lattice_size = 6;
  p.beta = 2.7;
  p.next_hopping = -0.3;
  p.chemical_potential = -0.45;
  return p;
}

template <class Call>
void expect_refused(const char* name, Call call, const std::string& words) {
  SCOPED_TRACE(name);
  try {
    call();
    ADD_FAILURE() << "accepted";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find(words), std::string::npos) << e.what();
  }
}

TEST(ModelBoundary, NonFiniteMomentaAndFrequenciesAreRefused) {
  const ModelParameters p = skewed();
  const BandModel m = band_model(p);
  const int q[2] = {1, 2};
  const std::vector<complex> bad = {{0.0, 1.0}, {0.0, nan}};
  expect_refused("chi0 qx", [&] { (void)bare_susceptibility(p, nan, 0.0, {0.0, 1.0}); }, "qx = nan is not finite");
  expect_refused("chi0 qy", [&] { (void)bare_susceptibility(p, 0.0, -inf, {0.0, 1.0}); }, "qy = -inf");
  expect_refused("chi0 z", [&] { (void)bare_susceptibility(p, 0.0, 0.0, {inf, 0.1}); }, "z = (inf, 0.1)");
  expect_refused("chi_s z", [&] { (void)rpa_spin_susceptibility(p, 0.3, 0.0, {0.0, nan}); }, "z = (0, nan)");
  expect_refused("chi_c qx", [&] { (void)rpa_charge_susceptibility(p, inf, 0.0, {0.0, 1.0}); }, "qx = inf");
  expect_refused("eps kx", [&] { (void)band_energy(p, nan, 0.0); }, "kx = nan");
  expect_refused("G0 z", [&] { (void)bare_green_function(p, 0.0, 0.0, {nan, 1.0}); }, "z = (nan, 1)");
  expect_refused("grid", [&] { (void)susceptibility_grid(m, bad); }, "frequency 1, z = (0, nan), is not finite");
  expect_refused("grid share", [&] { (void)susceptibility_grid_share(m, bad, GridShare{1, 2}); }, "frequency 1");
  expect_refused("table point", [&] { (void)bare_susceptibility(m, q, complex{-inf, 0.0}); }, "z = (-inf, 0)");
  expect_refused("table spin", [&] { (void)rpa_spin_susceptibility(m, q, complex{0.0, inf}); }, "not finite");
}

// The finite extremes stay accepted: the refusal is of NaN and infinity only.
TEST(ModelBoundary, FiniteExtremesAreStillAccepted) {
  const ModelParameters p = skewed();
  const double largest = std::numeric_limits<double>::max(), tiny = std::numeric_limits<double>::denorm_min();
  EXPECT_NO_THROW((void)bare_susceptibility(p, largest, -0.0, {tiny, largest}));
  const std::vector<complex> z = {{largest, largest}, {0.0, tiny}};
  EXPECT_NO_THROW((void)susceptibility_grid(band_model(p), z));
}

// The poll of the tabulation runs on the calling thread by the clock; a
// throw from it is passed on and nothing more is polled. At L = 4096 the
// table is 16.8 million energies, far more than one interval of work.
TEST(ModelBoundary, TabulationIsAbandonedWhenItsPollThrows) {
  ModelParameters p = skewed();
  p.lattice_size = 4096;
  const auto caller = std::this_thread::get_id();
  int polls = 0;
  bool elsewhere = false;
  const auto poll = [&] {
    elsewhere = elsewhere || std::this_thread::get_id() != caller;
    ++polls;
    throw std::runtime_error("interrupted");
  };
  EXPECT_THROW((void)band_model(p, poll, std::chrono::milliseconds(1)), std::runtime_error);
  EXPECT_EQ(polls, 1);
  EXPECT_FALSE(elsewhere);
}

TEST(ModelBoundary, PolledTabulationHasTheBitsOfThePlainOne) {
  ModelParameters p = skewed();
  p.lattice_size = 37;
  int polls = 0;
  const BandModel polled = band_model(p, [&] { ++polls; }, std::chrono::milliseconds(0));
  const BandModel plain = band_model(p);
  ASSERT_EQ(polled.band.points(), plain.band.points());
  EXPECT_EQ(std::memcmp(polled.band.energies().data(), plain.band.energies().data(),
                        plain.band.points() * sizeof(double)),
            0);
  EXPECT_TRUE(polled == plain);
}

}  // namespace
}  // namespace lindhard
