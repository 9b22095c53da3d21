#include <lindhard/fft/fft_2d.hpp>

#include <lindhard/fft/fft.hpp>
#include <lindhard/fft/fft_2d_detail.hpp>
#include "fft_test_support.hpp"
#include "support/check.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace lindhard {
namespace {

using test::bits_equal;
using test::log2_of;
using test::near_in_eps;
using Tables = test::ExactTables;

int table_length(int n1, int n2) { return std::max(2 * n1, n2); }

constexpr Direction backward = Direction::backward;  // exp(+...)
constexpr Direction forward = Direction::forward;    // exp(-...)
constexpr Direction both_directions[] = {backward, forward};

const char* name_of(Direction d) { return d == forward ? "forward" : "backward"; }

// A row-pointer matrix: n1 pointers into one contiguous block of n1*n2 doubles.
class Matrix {
 public:
  Matrix(int n1, int n2)
      : block_(static_cast<std::size_t>(n1) * static_cast<std::size_t>(n2)), rows_(static_cast<std::size_t>(n1)) {
    for (std::size_t r = 0; r < rows_.size(); ++r) rows_[r] = block_.data() + r * static_cast<std::size_t>(n2);
  }
  Matrix(const Matrix&) = delete;
  Matrix& operator=(const Matrix&) = delete;

  double* const* rows() const { return rows_.data(); }
  void assign(const std::vector<double>& v) { std::copy(v.begin(), v.end(), block_.begin()); }
  std::vector<double> values() const { return block_; }

 private:
  std::vector<double> block_;
  std::vector<double*> rows_;
};

std::vector<double> random_values(std::size_t count, std::uint64_t seed) {
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  std::vector<double> v(count);
  for (double& x : v) x = dist(gen);
  return v;
}

std::vector<double> transform_2d(int n1, int n2, Direction direction, const std::vector<double>& input) {
  Matrix m(n1, n2);
  m.assign(input);
  Tables tables(table_length(n1, n2));
  complex_fft_2d(n1, n2, direction, m.rows(), tables.index.data(), tables.twiddle.data());
  return m.values();
}

// The separable definition carried out with the one-dimensional transform:
// every row, then every column gathered into a packed array of 2*n1 doubles.
std::vector<double> rows_then_columns(int n1, int n2, Direction direction, std::vector<double> x) {
  Tables tables(table_length(n1, n2));
  for (int r = 0; r < n1; ++r) {
    complex_fft(n2, direction, x.data() + static_cast<std::ptrdiff_t>(r) * n2, tables.index.data(),
                tables.twiddle.data());
  }
  std::vector<double> column(static_cast<std::size_t>(2 * n1));
  for (int j = 0; j < n2; j += 2) {
    for (int r = 0; r < n1; ++r) {
      column[2 * r] = x[static_cast<std::size_t>(r * n2 + j)];
      column[2 * r + 1] = x[static_cast<std::size_t>(r * n2 + j + 1)];
    }
    complex_fft(2 * n1, direction, column.data(), tables.index.data(), tables.twiddle.data());
    for (int r = 0; r < n1; ++r) {
      x[static_cast<std::size_t>(r * n2 + j)] = column[2 * r];
      x[static_cast<std::size_t>(r * n2 + j + 1)] = column[2 * r + 1];
    }
  }
  return x;
}

// The defining double sum, in long double. Both extents are powers of two, so
// every phase j1*k1/N1 + j2*k2/N2 is an exact multiple of 1/L, L = max(N1, N2),
// and the angle is taken from that integer reduced mod L.
std::vector<std::complex<long double>> direct_dft_2d(int n1, int n2, Direction direction, const std::vector<double>& x) {
  const int big_n1 = n1;
  const int big_n2 = n2 / 2;
  const int l = std::max(big_n1, big_n2);
  const long double s = direction == forward ? -1.0L : 1.0L;
  std::vector<std::complex<long double>> root(static_cast<std::size_t>(l));
  for (int p = 0; p < l; ++p) {
    const long double angle = 2.0L * std::numbers::pi_v<long double> * p / l;
    root[static_cast<std::size_t>(p)] = {std::cos(angle), s * std::sin(angle)};
  }
  std::vector<std::complex<long double>> out(static_cast<std::size_t>(big_n1 * big_n2));
  for (int k1 = 0; k1 < big_n1; ++k1) {
    for (int k2 = 0; k2 < big_n2; ++k2) {
      std::complex<long double> sum = 0;
      for (int j1 = 0; j1 < big_n1; ++j1) {
        for (int j2 = 0; j2 < big_n2; ++j2) {
          const int p = ((j1 * k1 % big_n1) * (l / big_n1) + (j2 * k2 % big_n2) * (l / big_n2)) % l;
          const std::size_t q = static_cast<std::size_t>(j1 * n2 + 2 * j2);
          sum += std::complex<long double>(x[q], x[q + 1]) * root[static_cast<std::size_t>(p)];
        }
      }
      out[static_cast<std::size_t>(k1 * big_n2 + k2)] = sum;
    }
  }
  return out;
}

std::vector<std::complex<double>> as_complex(const std::vector<double>& v) {
  std::vector<std::complex<double>> c(v.size() / 2);
  for (std::size_t q = 0; q < c.size(); ++q) c[q] = {v[2 * q], v[2 * q + 1]};
  return c;
}

std::string shape_name(int n1, int n2, Direction direction) {
  return "n1=" + std::to_string(n1) + " n2=" + std::to_string(n2) + " " + name_of(direction);
}

// The strongest check of the transform: every butterfly must repeat the
// operations of the one-dimensional transform on the same values, so the
// results agree to the last bit for every shape, both directions. (Random data
// never cancel to an exact zero, whose sign is the one allowed difference.)
TEST(ComplexFft2d, EqualsRowThenColumnTransformsBitForBit) {
  std::uint64_t seed = 20240611;
  for (int n1 = 1; n1 <= 64; n1 *= 2) {
    for (int n2 = 2; n2 <= 128; n2 *= 2) {
      for (const Direction direction : both_directions) {
        SCOPED_TRACE(shape_name(n1, n2, direction));
        const std::vector<double> x = random_values(static_cast<std::size_t>(n1 * n2), ++seed);
        EXPECT_TRUE(bits_equal(transform_2d(n1, n2, direction, x), rows_then_columns(n1, n2, direction, x)));
      }
    }
  }
}

// Data of small integers cancel exactly in many places. The positive
// direction still agrees bit for bit; the negative one may differ in the sign
// of an exact zero, because the one-dimensional transform conjugates on the way
// in and out while this one mirrors its butterflies: a difference of equal
// values is +0, which a conjugation turns into -0. Every value is still equal.
TEST(ComplexFft2d, ExactCancellationsDifferAtMostInTheSignOfZero) {
  std::mt19937_64 gen(8);
  for (const int n1 : {4, 8, 32}) {
    for (const int n2 : {8, 16, 64}) {
      std::vector<double> x(static_cast<std::size_t>(n1 * n2));
      for (double& v : x) v = static_cast<double>(static_cast<int>(gen() % 5) - 2);
      {
        SCOPED_TRACE(shape_name(n1, n2, backward));
        EXPECT_TRUE(bits_equal(transform_2d(n1, n2, backward, x), rows_then_columns(n1, n2, backward, x)));
      }
      {
        SCOPED_TRACE(shape_name(n1, n2, forward));
        EXPECT_EQ(transform_2d(n1, n2, forward, x), rows_then_columns(n1, n2, forward, x));
      }
    }
  }
}

// Independent of the one-dimensional transform. Each output is formed through
// log2(N1*N2) butterfly levels, each contributing a few roundings (sums and a
// complex product with a factor that is itself rounded), which grow like the
// output, so 8*log2(N1*N2) eps of the largest value leaves room for
// accumulation while a wrong factor or misplaced value is off by O(1).
TEST(ComplexFft2d, MatchesDirectSumInLongDouble) {
  struct Shape {
    int n1, n2;
  };
  std::uint64_t seed = 77;
  for (const Shape s : {Shape{8, 16}, Shape{32, 8}, Shape{4, 128}, Shape{64, 64}, Shape{16, 256}, Shape{2, 64}}) {
    for (const Direction direction : both_directions) {
      SCOPED_TRACE(shape_name(s.n1, s.n2, direction));
      const std::vector<double> x = random_values(static_cast<std::size_t>(s.n1 * s.n2), ++seed);
      const auto actual = as_complex(transform_2d(s.n1, s.n2, direction, x));
      const auto expected = direct_dft_2d(s.n1, s.n2, direction, x);
      const double allowed = 8.0 * log2_of(s.n1 * s.n2 / 2);
      EXPECT_TRUE(near_in_eps(std::span<const std::complex<double>>(actual),
                              std::span<const std::complex<long double>>(expected), allowed));
    }
  }
}

TEST(ComplexFft2d, SingleValueIsUnchangedAndOnlyTheTableHeaderIsWritten) {
  for (const Direction direction : both_directions) {
    SCOPED_TRACE(name_of(direction));
    Matrix m(1, 2);
    m.assign({2.385, -0.731});
    std::vector<int> index = {0, -7, -7};
    std::vector<double> twiddle = {-9.0};
    complex_fft_2d(1, 2, direction, m.rows(), index.data(), twiddle.data());
    EXPECT_TRUE(bits_equal(m.values(), std::vector<double>{2.385, -0.731}));
    EXPECT_EQ(index, (std::vector<int>{0, 1, -7}));
    EXPECT_EQ(twiddle[0], -9.0);
  }
}

// Two values along an axis are combined by one sum and one difference, in
// either direction: with two rows of two values each, the row step comes
// first, then the column step.
TEST(ComplexFft2d, TwoByTwoIsOneSumAndDifferencePerAxis) {
  using C = std::complex<double>;
  const C a(0.3125, -1.5), b(2.25, 0.75), c(-0.875, 0.0625), d(1.125, -2.5);
  for (const Direction direction : both_directions) {
    SCOPED_TRACE(name_of(direction));
    // One row of two values.
    Matrix row(1, 4);
    row.assign({a.real(), a.imag(), b.real(), b.imag()});
    Tables t1(4);
    complex_fft_2d(1, 4, direction, row.rows(), t1.index.data(), t1.twiddle.data());
    EXPECT_EQ(as_complex(row.values()), (std::vector<C>{a + b, a - b}));

    // One column of two values.
    Matrix column(2, 2);
    column.assign({a.real(), a.imag(), c.real(), c.imag()});
    Tables t2(4);
    complex_fft_2d(2, 2, direction, column.rows(), t2.index.data(), t2.twiddle.data());
    EXPECT_EQ(as_complex(column.values()), (std::vector<C>{a + c, a - c}));

    // Both: rows (a, b) and (c, d).
    Matrix both(2, 4);
    both.assign({a.real(), a.imag(), b.real(), b.imag(), c.real(), c.imag(), d.real(), d.imag()});
    Tables t3(4);
    complex_fft_2d(2, 4, direction, both.rows(), t3.index.data(), t3.twiddle.data());
    EXPECT_EQ(as_complex(both.values()),
              (std::vector<C>{(a + b) + (c + d), (a - b) + (c - d), (a + b) - (c + d), (a - b) - (c - d)}));
  }
}

// 8 x 8 values with fresh tables: the twiddle table is built for 16 doubles
// and holds (1, 0, h, h); the offset area ends with the row permutation's list
// (0, 4), and nothing beyond the stated capacities is written.
TEST(ComplexFft2d, EightByEightBuildsTheTablesForSixteenDoubles) {
  Matrix m(8, 16);
  m.assign(random_values(128, 5));
  const double sentinel = -123.25;
  std::vector<int> index(6, -1);
  index[0] = 0;
  std::vector<double> twiddle(8, sentinel);
  complex_fft_2d(8, 16, backward, m.rows(), index.data(), twiddle.data());
  EXPECT_EQ(index, (std::vector<int>{4, 1, 0, 4, -1, -1}));
  const double h = std::cos(std::numbers::pi / 4);
  EXPECT_TRUE(near_in_eps(std::span<const double>(twiddle.data(), 4),
                          std::span<const double>(std::vector<double>{1.0, 0.0, h, h}), 1.0));
  for (int p = 4; p < 8; ++p) EXPECT_EQ(twiddle[static_cast<std::size_t>(p)], sentinel) << p;
}

// An impulse transforms into a plane wave, a pure phase ramp along each axis.
// Each output value is built from at most one rounded factor cos(pi/4) per
// axis and the rounding of their product, so 2 eps of the unit modulus covers
// it, while any misplaced or wrongly rotated value is off by O(1).
TEST(ComplexFft2d, ImpulsesGivePhaseRamps) {
  struct Case {
    int j1, j2;
    Direction direction;
  };
  for (const Case c : {Case{1, 0, backward}, Case{0, 1, forward}, Case{3, 5, backward}, Case{6, 3, forward}}) {
    SCOPED_TRACE("impulse at (" + std::to_string(c.j1) + ", " + std::to_string(c.j2) + "), " + name_of(c.direction));
    std::vector<double> x(128, 0.0);
    x[static_cast<std::size_t>(16 * c.j1 + 2 * c.j2)] = 1.0;
    const auto actual = as_complex(transform_2d(8, 16, c.direction, x));
    std::vector<std::complex<long double>> expected(64);
    for (int k1 = 0; k1 < 8; ++k1) {
      for (int k2 = 0; k2 < 8; ++k2) {
        const long double angle = fft_sign(c.direction) * 2.0L * std::numbers::pi_v<long double> * ((c.j1 * k1 + c.j2 * k2) % 8) / 8;
        expected[static_cast<std::size_t>(8 * k1 + k2)] = {std::cos(angle), std::sin(angle)};
      }
    }
    EXPECT_TRUE(near_in_eps(std::span<const std::complex<double>>(actual),
                            std::span<const std::complex<long double>>(expected), 2.0));
  }
  // The documented values: (h, h) in row 1 and (-h, h) in row 3 for (1, 0);
  // (1, 0), (h, -h), (0, -1) along every row for (0, 1) forward.
  const double h = std::cos(std::numbers::pi / 4);
  std::vector<double> x(128, 0.0);
  x[16] = 1.0;
  const auto down = as_complex(transform_2d(8, 16, backward, x));
  EXPECT_NEAR(down[8 * 1 + 5].real(), h, test::eps);
  EXPECT_NEAR(down[8 * 1 + 5].imag(), h, test::eps);
  EXPECT_NEAR(down[8 * 3 + 2].real(), -h, test::eps);
  EXPECT_NEAR(down[8 * 3 + 2].imag(), h, test::eps);
  x[16] = 0.0;
  x[2] = 1.0;
  const auto across = as_complex(transform_2d(8, 16, forward, x));
  for (int k1 = 0; k1 < 8; ++k1) {
    SCOPED_TRACE(k1);
    EXPECT_EQ(across[static_cast<std::size_t>(8 * k1)], std::complex<double>(1.0, 0.0));
    EXPECT_NEAR(across[static_cast<std::size_t>(8 * k1 + 1)].real(), h, test::eps);
    EXPECT_NEAR(across[static_cast<std::size_t>(8 * k1 + 1)].imag(), -h, test::eps);
    EXPECT_NEAR(std::abs(across[static_cast<std::size_t>(8 * k1 + 2)] - std::complex<double>(0.0, -1.0)), 0.0,
                test::eps);
  }
}

// Sums of ones are exact, and every non-zero frequency cancels exactly: each
// butterfly on equal inputs produces exact zeros, and zeros stay zeros. Four
// rows of one value are a single column stage of one block, whose twiddle table
// is empty and must not be read (AddressSanitizer sees the exact-size tables).
TEST(ComplexFft2d, ConstantInputGivesExactDelta) {
  struct Shape {
    int n1, n2;
  };
  for (const Shape s : {Shape{1, 2}, Shape{2, 4}, Shape{4, 2}, Shape{8, 16}, Shape{4, 64}, Shape{64, 8},
                        Shape{32, 128}}) {
    for (const Direction direction : both_directions) {
      SCOPED_TRACE(shape_name(s.n1, s.n2, direction));
      std::vector<double> x(static_cast<std::size_t>(s.n1 * s.n2), 0.0);
      for (std::size_t q = 0; q < x.size(); q += 2) x[q] = 1.0;
      const std::vector<double> y = transform_2d(s.n1, s.n2, direction, x);
      EXPECT_EQ(y[0], static_cast<double>(s.n1 * (s.n2 / 2)));
      for (std::size_t q = 1; q < y.size(); ++q) ASSERT_EQ(y[q], 0.0) << "at double " << q;
    }
  }
}

// Forward then backward with one pair of tables returns N1*N2 times the input.
// The error of each pass is some log2(N) roundings relative to its output, and
// the backward pass carries the forward error at the same relative size, so
// 8*log2(N1*N2) eps of the largest value is generous for two passes while a
// missing factor or a swapped direction fails by far.
TEST(ComplexFft2d, ForwardThenBackwardScalesByTheNumberOfValues) {
  struct Shape {
    int n1, n2;
  };
  std::uint64_t seed = 400;
  for (const Shape s : {Shape{8, 16}, Shape{1, 256}, Shape{128, 2}, Shape{16, 64}, Shape{64, 128}}) {
    SCOPED_TRACE(shape_name(s.n1, s.n2, forward));
    const std::vector<double> x = random_values(static_cast<std::size_t>(s.n1 * s.n2), ++seed);
    Matrix m(s.n1, s.n2);
    m.assign(x);
    Tables tables(table_length(s.n1, s.n2));
    complex_fft_2d(s.n1, s.n2, forward, m.rows(), tables.index.data(), tables.twiddle.data());
    complex_fft_2d(s.n1, s.n2, backward, m.rows(), tables.index.data(), tables.twiddle.data());
    const double count = s.n1 * (s.n2 / 2);
    std::vector<double> expected(x);
    for (double& v : expected) v *= count;
    const std::vector<double> actual = m.values();
    EXPECT_TRUE(near_in_eps(std::span<const double>(actual), std::span<const double>(expected),
                            8.0 * log2_of(s.n1 * s.n2 / 2)));
  }
}

// A pair of tables built for a longer transform, one- or two-dimensional,
// serves shorter ones unchanged: same results bit for bit, no rebuild.
TEST(ComplexFft2d, TablesFromALongerTransformAreReusedUnchanged) {
  struct Builder {
    const char* name;
    int table_n;
    void (*build)(int*, double*);
  };
  const Builder builders[] = {
      {"complex_fft of 1024 doubles", 1024,
       [](int* index, double* twiddle) {
         std::vector<double> data = random_values(1024, 1);
         complex_fft(1024, backward, data.data(), index, twiddle);
       }},
      {"complex_fft_2d of 128 x 256", 256,
       [](int* index, double* twiddle) {
         Matrix big(128, 256);
         big.assign(random_values(128 * 256, 2));
         complex_fft_2d(128, 256, forward, big.rows(), index, twiddle);
       }},
  };
  struct Shape {
    int n1, n2;
  };
  for (const Builder& builder : builders) {
    SCOPED_TRACE(builder.name);
    Tables tables(builder.table_n);
    builder.build(tables.index.data(), tables.twiddle.data());
    ASSERT_EQ(tables.index[0], builder.table_n / 4);
    const std::vector<double> twiddle_before = tables.twiddle;
    std::uint64_t seed = 900;
    for (const Shape s : {Shape{8, 16}, Shape{1, 64}, Shape{64, 2}, Shape{32, 256}, Shape{128, 4}}) {
      if (table_length(s.n1, s.n2) > builder.table_n) continue;
      for (const Direction direction : both_directions) {
        SCOPED_TRACE(shape_name(s.n1, s.n2, direction));
        const std::vector<double> x = random_values(static_cast<std::size_t>(s.n1 * s.n2), ++seed);
        Matrix m(s.n1, s.n2);
        m.assign(x);
        complex_fft_2d(s.n1, s.n2, direction, m.rows(), tables.index.data(), tables.twiddle.data());
        EXPECT_EQ(tables.index[0], builder.table_n / 4);
        EXPECT_EQ(tables.index[1], 1);
        EXPECT_TRUE(bits_equal(tables.twiddle, twiddle_before));
        EXPECT_TRUE(bits_equal(m.values(), transform_2d(s.n1, s.n2, direction, x)));
      }
    }
  }
}

// Rows live wherever their pointers say: separately allocated rows, handed
// over in an order unrelated to their addresses, give the same result as one
// contiguous block, and the pointers themselves are never rewritten.
TEST(ComplexFft2d, RowsAnywhereInMemoryAndPointersUntouched) {
  struct Shape {
    int n1, n2;
  };
  std::mt19937_64 gen(31);
  std::uint64_t seed = 600;
  for (const Shape s : {Shape{8, 16}, Shape{16, 32}, Shape{64, 8}, Shape{4, 128}}) {
    for (const Direction direction : both_directions) {
      SCOPED_TRACE(shape_name(s.n1, s.n2, direction));
      const std::vector<double> x = random_values(static_cast<std::size_t>(s.n1 * s.n2), ++seed);

      std::vector<std::vector<double>> storage(static_cast<std::size_t>(s.n1),
                                              std::vector<double>(static_cast<std::size_t>(s.n2)));
      std::vector<double*> rows;
      for (std::vector<double>& row : storage) rows.push_back(row.data());
      std::shuffle(rows.begin(), rows.end(), gen);
      for (int r = 0; r < s.n1; ++r) {
        std::copy_n(x.begin() + static_cast<std::ptrdiff_t>(r) * s.n2, s.n2, rows[static_cast<std::size_t>(r)]);
      }
      const std::vector<double*> pointers_before(rows);
      Tables tables(table_length(s.n1, s.n2));
      complex_fft_2d(s.n1, s.n2, direction, rows.data(), tables.index.data(), tables.twiddle.data());
      EXPECT_EQ(rows, pointers_before);

      std::vector<double> gathered;
      for (double* row : rows) gathered.insert(gathered.end(), row, row + s.n2);

      Matrix m(s.n1, s.n2);
      m.assign(x);
      const std::vector<double*> matrix_pointers(m.rows(), m.rows() + s.n1);
      Tables fresh(table_length(s.n1, s.n2));
      complex_fft_2d(s.n1, s.n2, direction, m.rows(), fresh.index.data(), fresh.twiddle.data());
      EXPECT_EQ(std::vector<double*>(m.rows(), m.rows() + s.n1), matrix_pointers);
      EXPECT_TRUE(bits_equal(gathered, m.values()));
    }
  }
}

// The two permutations on their own: value (r, q) must land at
// (rev(r), rev(q)), whatever the parity of the bit counts.
TEST(ComplexFft2dDetail, PermutationsReverseTheBitsOfBothIndices) {
  const auto reversed = [](int v, int bits) {
    int r = 0;
    for (int b = 0; b < bits; ++b) r |= ((v >> b) & 1) << (bits - 1 - b);
    return r;
  };
  for (int n1 = 1; n1 <= 64; n1 *= 2) {
    for (int n2 = 2; n2 <= 256; n2 *= 2) {
      SCOPED_TRACE("n1=" + std::to_string(n1) + " n2=" + std::to_string(n2));
      const int values = n2 / 2;
      Matrix m(n1, n2);
      for (int r = 0; r < n1; ++r) {
        for (int q = 0; q < values; ++q) {
          m.rows()[r][2 * q] = r;
          m.rows()[r][2 * q + 1] = q;
        }
      }
      std::vector<int> offsets(static_cast<std::size_t>(1 << ((log2_of(table_length(n1, n2)) - 1) / 2)), -1);
      fft_internal::bit_reverse_each_row(n1, n2, offsets.data(), m.rows());
      fft_internal::bit_reverse_row_order(n1, n2, offsets.data(), m.rows());
      bool all_placed = true;
      for (int r = 0; r < n1 && all_placed; ++r) {
        for (int q = 0; q < values && all_placed; ++q) {
          const double* v = m.rows()[reversed(r, log2_of(n1))] + 2 * reversed(q, log2_of(values));
          all_placed = v[0] == r && v[1] == q;
          EXPECT_TRUE(all_placed) << "value (" << r << ", " << q << ") misplaced";
        }
      }
    }
  }
}

}  // namespace
}  // namespace lindhard
