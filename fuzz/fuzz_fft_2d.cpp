// complex_fft_2d on 1..64 rows of 2..256 doubles, each row its own heap block,
// any sign, any doubles, with fresh tables or tables from a longer build.
// Checks the result against complex_fft applied to every row and then to every
// column (bit for bit for sign >= 0, NaN payloads aside), and that the row
// pointers are left as they were.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <lindhard/classic/fft.hpp>
#include <lindhard/classic/fft_2d.hpp>
#include "input.hpp"

using namespace lindhard;
using namespace lindhard::fuzz;

namespace {

using Rows = std::vector<std::vector<double>>;

// The same transform by rows and columns with the one-dimensional FFT; columns
// are gathered into a packed array of 2 n1 doubles.
void rows_then_columns(int n1, int n2, int sign, Rows& rows) {
  FftTables tables(std::max(2 * n1, n2));
  for (auto& row : rows) complex_fft(n2, sign, row.data(), tables.index.get(), tables.twiddle.get());
  std::vector<double> column(static_cast<std::size_t>(2 * n1));
  for (int c = 0; c < n2; c += 2) {
    for (int r = 0; r < n1; ++r) std::copy_n(rows[r].begin() + c, 2, column.begin() + 2 * r);
    complex_fft(2 * n1, sign, column.data(), tables.index.get(), tables.twiddle.get());
    for (int r = 0; r < n1; ++r) std::copy_n(column.begin() + 2 * r, 2, rows[r].begin() + c);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  const int n1 = 1 << (in.byte() % 7);
  const int n2 = 2 << (in.byte() % 8);
  const int sign = in.integer();
  const int longer_build = in.byte() % 4;  // log2 of the ratio to the needed length; 0 for none
  Rows rows(static_cast<std::size_t>(n1), std::vector<double>(static_cast<std::size_t>(n2)));
  for (auto& row : rows)
    for (double& v : row) v = in.real();
  Rows expected = rows;

  std::vector<double*> pointers;
  for (auto& row : rows) pointers.push_back(row.data());
  const std::vector<double*> original_pointers = pointers;

  const int n = std::max(2 * n1, n2) << longer_build;
  FftTables tables(n);
  if (longer_build > 0) make_twiddle_table(n / 4, tables.index.get(), tables.twiddle.get());
  complex_fft_2d(n1, n2, sign, pointers.data(), tables.index.get(), tables.twiddle.get());
  check(pointers == original_pointers, "row pointers changed");

  rows_then_columns(n1, n2, sign, expected);
  // For a negative sign an exact zero may carry the other sign (documented),
  // so only the values must agree there.
  const auto agree = sign >= 0 ? same_bits_or_nan : same_values;
  for (int r = 0; r < n1; ++r)
    for (int c = 0; c < n2; ++c) check(agree(rows[r][c], expected[r][c]), "differs from rows-then-columns complex_fft");
  return 0;
}
