// Lengths outside the documented range are refused before anything is
// touched: std::invalid_argument naming the routine and the value, with the
// data and both tables left exactly as they were. Lengths inside it, the
// degenerate ones included, keep their documented behaviour.
#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <functional>
#include <lindhard/fft/fft.hpp>
#include <lindhard/fft/fft_2d.hpp>
#include <lindhard/fft/fft_2d_detail.hpp>
#include <lindhard/fft/fft_detail.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "fft_test_support.hpp"
#include "support/check.hpp"

namespace lindhard {
namespace {

using fft_internal::FftPath;

// Data and tables with a recognisable fill, big enough for any valid call
// below; the test compares them bit for bit after the call.
struct Workspace {
  Workspace() : data(256), index(34), twiddle(64) {
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = 0.5 + 1.25 * static_cast<double>(i);
    for (std::size_t i = 0; i < index.size(); ++i) index[i] = 1000 + static_cast<int>(i);
    for (std::size_t i = 0; i < twiddle.size(); ++i) twiddle[i] = -3.0 - static_cast<double>(i);
    index[0] = 0;
  }
  bool operator==(const Workspace& other) const {
    return test::bits_equal(data, other.data) && index == other.index && test::bits_equal(twiddle, other.twiddle);
  }
  std::vector<double> data;
  std::vector<int> index;
  std::vector<double> twiddle;
};

// Runs call on a fresh workspace and expects the refusal: the message names
// function and value, and the workspace is unchanged.
void expect_refused(const std::function<void(Workspace&)>& call, const std::string& function, long long value) {
  Workspace w;
  const Workspace before = w;
  try {
    call(w);
    ADD_FAILURE() << "no exception";
  } catch (const std::invalid_argument& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find(function + ":"), std::string::npos) << message;
    EXPECT_NE(message.find("= " + std::to_string(value) + " "), std::string::npos) << message;
  }
  EXPECT_TRUE(w == before) << "data or tables touched";
}

const int bad_lengths[] = {0, -1, -2, -8, 3, 6, 12, 24, 96, (1 << 30) + (1 << 29), INT_MAX, INT_MIN};

class FftLengthsOnPath : public test::OnEveryPath {};

TEST_P(FftLengthsOnPath, ComplexFftRefusesEveryNonPowerOfTwo) {
  {
    const FftPath path = GetParam();
    for (const int n : bad_lengths) {
      for (const int sign : {1, -1}) {
        SCOPED_TRACE(std::string(fft_internal::fft_path_name(path)) + " n=" + std::to_string(n));
        expect_refused(
            [&](Workspace& w) {
              fft_internal::complex_fft_via(path, n, sign, w.data.data(), w.index.data(), w.twiddle.data());
            },
            "complex_fft", n);
      }
    }
  }
  // The public entry point checks too (it is the same check).
  expect_refused([](Workspace& w) { complex_fft(12, Direction::backward, w.data.data(), w.index.data(), w.twiddle.data()); },
                 "complex_fft", 12);
}

TEST(FftLengths, TableBuilderAndPermutationRefuseOutsideTheirRanges) {
  // nw = 0 is accepted (it records an empty table); bit_reverse needs n >= 2.
  for (const int nw : bad_lengths) {
    if (nw == 0) continue;
    SCOPED_TRACE("nw=" + std::to_string(nw));
    expect_refused([&](Workspace& w) { make_twiddle_table(nw, w.index.data(), w.twiddle.data()); },
                   "make_twiddle_table", nw);
  }
  for (const int n : bad_lengths) {
    SCOPED_TRACE("n=" + std::to_string(n));
    expect_refused([&](Workspace& w) { bit_reverse(n, w.index.data() + 2, w.data.data()); }, "bit_reverse", n);
  }
  expect_refused([](Workspace& w) { bit_reverse(1, w.index.data() + 2, w.data.data()); }, "bit_reverse", 1);
}

TEST_P(FftLengthsOnPath, TwoDimensionalRefusesEitherBadExtent) {
  struct Case {
    int n1, n2;
    const char* name;  // the extent the message must name
    int value;
  };
  const Case cases[] = {{0, 16, "n1", 0},
                        {3, 16, "n1", 3},
                        {-4, 16, "n1", -4},
                        {6, 16, "n1", 6},
                        {1 << 30, 2, "n1", 1 << 30},
                        {INT_MIN, 16, "n1", INT_MIN},
                        {4, 0, "n2", 0},
                        {4, 1, "n2", 1},
                        {4, 6, "n2", 6},
                        {4, 12, "n2", 12},
                        {4, -16, "n2", -16},
                        {4, INT_MAX, "n2", INT_MAX},
                        {12, 12, "n1", 12}};
  {
    const FftPath path = GetParam();
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(fft_internal::fft_path_name(path)) + " " + std::to_string(c.n1) + " x " +
                   std::to_string(c.n2));
      expect_refused(
          [&](Workspace& w) {
            std::vector<double*> rows(16, w.data.data());
            fft_internal::complex_fft_2d_via(path, c.n1, c.n2, 1, rows.data(), w.index.data(), w.twiddle.data());
          },
          "complex_fft_2d", c.value);
      Workspace w;
      std::vector<double*> rows(16, w.data.data());
      try {
        complex_fft_2d(c.n1, c.n2, Direction::forward, rows.data(), w.index.data(), w.twiddle.data());
        ADD_FAILURE() << "no exception from the public entry point";
      } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find(std::string(c.name) + " = "), std::string::npos) << e.what();
      }
    }
  }
}

LINDHARD_ON_EVERY_PATH(FftLengthsOnPath);

// The degenerate lengths inside the contract keep their documented effect.
TEST(FftLengths, DegenerateValidLengthsKeepTheirBehaviour) {
  {
    Workspace w;
    const Workspace before = w;
    complex_fft(1, Direction::backward, w.data.data(), w.index.data(), w.twiddle.data());
    complex_fft(2, Direction::forward, w.data.data(), w.index.data(), w.twiddle.data());
    EXPECT_TRUE(test::bits_equal(w.data, before.data)) << "n < 4 leaves data unchanged";
  }
  for (const int nw : {0, 1, 2}) {
    Workspace w;
    const Workspace before = w;
    make_twiddle_table(nw, w.index.data(), w.twiddle.data());
    EXPECT_EQ(w.index[0], nw);
    EXPECT_EQ(w.index[1], 1);
    EXPECT_TRUE(test::bits_equal(w.twiddle, before.twiddle)) << "nw <= 2 writes no twiddle factor";
  }
  {
    Workspace w;
    bit_reverse(2, w.index.data() + 2, w.data.data());
    EXPECT_TRUE(test::bits_equal(w.data, Workspace().data)) << "one value is its own permutation";
  }
  {
    Workspace w;
    std::vector<double*> rows(1, w.data.data());
    complex_fft_2d(1, 2, Direction::backward, rows.data(), w.index.data(), w.twiddle.data());
    EXPECT_TRUE(test::bits_equal(w.data, Workspace().data)) << "a 1 x 1 transform is the identity";
  }
}

}  // namespace
}  // namespace lindhard
