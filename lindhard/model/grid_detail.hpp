// The grid's inner sum, exposed to the tests so that the vector path can be
// held to the plain one bit for bit.
#pragma once

#include <complex>
#include <vector>

#include <lindhard/model/grid.hpp>

namespace lindhard::model_internal {

// tabulate_band without validating the model: for the module's own loops
// (the grid's plan, the filling's bisection) over a model checked where it
// entered.
[[nodiscard]] BandTable tabulate_band_unchecked(const BandModel& model);

// The band table laid out for the sum: rows padded to a multiple of the four
// summation lanes, and each row stored twice over (plus one lane group), so
// that eps(k + q) along a row is one straight run from any starting column.
struct GridTable {
  int size = 0;     // row length: the table's last extent
  int rows = 0;     // the product of the other extents
  int inner = 1;    // the middle extent of a three-dimensional table, else 1 (grid_rows_detail.hpp)
  int stride = 0;   // padded row length, a multiple of 4
  int doubled = 0;  // length of a doubled row, 2 L + 4
  std::vector<double> e, f;    // [i * stride + j], zero beyond j = L - 1
  std::vector<double> e2, f2;  // [i * doubled + t] = value at column t mod L
  const bool* stop = nullptr;  // set while a computation may be abandoned (grid_rows_detail.hpp)
};

[[nodiscard]] GridTable lay_out(const BandTable& band);

// The table as the vector kernels read it: plain pointers, so that a unit
// built for a wider instruction set instantiates nothing of the standard
// library (see grid_kernel_detail.hpp).
struct GridView {
  const double *e, *f, *e2, *f2;
  int size, stride, doubled, rows, inner;
  const bool* stop;
};

// The four lane sums of the vector path, before they are combined.
struct GridLaneSums {
  double re[4], im[4];
};

#if defined(__x86_64__)
// grid_kernel_avx2.cpp: only where the processor probe finds AVX2.
[[nodiscard]] GridLaneSums grid_lane_sums_avx2(const GridView& table, int a, int b, double z_re, double z_im);
#endif

// chi0 at q = (a, b) 2 pi/L. The order of the sum is the grid's own: term
// (i, j) goes into lane j mod 4, rows in order, and the lanes are combined as
// (l0 + l1) + (l2 + l3) before the division by L^2. plain_grid_point adds each
// term with add_lindhard_term; vector_grid_point, used where Im z != 0 (no
// denominator can vanish there), runs four lanes at once with the same
// operations and gives the same bits.
[[nodiscard]] std::complex<double> plain_grid_point(const GridTable& table, int a, int b, std::complex<double> z,
                                                    DegenerateTerms degenerate, double beta, double tolerance);
[[nodiscard]] std::complex<double> vector_grid_point(const GridTable& table, int a, int b, std::complex<double> z);
// The same at the architecture's baseline, whatever the CPU has.
[[nodiscard]] std::complex<double> baseline_grid_point(const GridTable& table, int a, int b, std::complex<double> z);

}  // namespace lindhard::model_internal
